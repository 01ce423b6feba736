// The program's containers: one dynamic array template (Table, in
// common/table.h) and a family of open-addressing hash tables (StringMap,
// StringSet, IntMap, Int64Map, in common/hash_tables.h). Callers that want
// both include this header.
#pragma once

#include "common/hash_tables.h"
#include "common/table.h"
