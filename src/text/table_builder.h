#pragma once
// Builds the contents of the code-conversion table from ICU's own mappings: code page 936
// ("windows-936-2000") for the UTF-16 unit, Windows Big5 ("windows-950-2000") for the Big5
// code, and the "Simplified-Traditional" transliterator for simplified characters that Big5
// lacks. Plain ICU and the standard library, so the build-time generator can use it without Qt.

#include "text/table_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace text {

// kTableRecordCount records in file order. Codes that are not GBK characters (trail byte
// 0x7F, or a code ICU leaves unassigned) get an all-zero record: the console never looks
// them up, and a zero record stands out in a hex dump. Empty when ICU lacks one of the
// converters or the transliterator; `error` then says which.
std::vector<TableRecord> buildTableRecords(std::string* error = nullptr);

// The records in the byte layout of the file.
std::vector<std::uint8_t> tableFileBytes(const std::vector<TableRecord>& records);

} // namespace text
