// Faces that no plane fits are replaced by planar pieces.

#include <gtest/gtest.h>
