#include "topology/Face.h"
