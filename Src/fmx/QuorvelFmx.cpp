#include "QuorvelFmx.h"
