// The former name of file_names.h, for the files that still include it by that name: include
// file_names.h instead. To be removed once none does.
#pragma once

#include "file_names.h"
