// tqx-make-table OUTPUT: writes the code-conversion table "GBKToBig5AndUnicode.dat" from ICU's
// mappings. Runs at build time; the file goes beside the executables and is installed there.

#include "text/table_builder.h"

#include <unicode/uclean.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::string error;
    const std::vector<text::TableRecord> records = text::buildTableRecords(&error);
    u_cleanup();
    if (records.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes = text::tableFileBytes(records);

    // Written beside the target and renamed over it, so that a failed run never leaves a
    // short table that the console would take for a damaged one.
    const std::filesystem::path target(argv[1]);
    std::filesystem::path partial = target;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], partial.c_str());
            return 1;
        }
    }
    std::error_code renameError;
    std::filesystem::rename(partial, target, renameError);
    if (renameError) {
        std::fprintf(stderr, "%s: cannot rename to %s: %s\n", argv[0], target.c_str(),
                     renameError.message().c_str());
        return 1;
    }
    return 0;
}
