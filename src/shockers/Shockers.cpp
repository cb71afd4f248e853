#include "shockers/Shockers.h"
