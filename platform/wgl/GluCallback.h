#pragma once
// GLU takes every callback as a function without arguments and calls it with the arguments
// its kind has: AsGluCallback(&OnVertex) is what gluTessCallback and its kind are given.

#include <GL/glu.h>

template <typename Function>
_GLUfuncptr AsGluCallback(Function* function)
{
    return reinterpret_cast<_GLUfuncptr>(function);
}
