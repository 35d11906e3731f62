#pragma once
// The frei0r API header, which declares its functions without C linkage.
extern "C" {
#include <frei0r.h>
}
