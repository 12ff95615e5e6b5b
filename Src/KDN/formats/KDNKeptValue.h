// The reader of one value kept as package XML lives with the model, where layout reads it too.
#pragma once

#include "model/KDNKeptValue.h"
