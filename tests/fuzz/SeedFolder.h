#pragma once

#include <cstring>
#include <filesystem>
#include <optional>

namespace tarv::fuzz
{

/** The folder that "--write-seeds <dir>" names on the command line, made anew
    and empty, or nothing when the option is absent. libFuzzer calls
    LLVMFuzzerInitialize before it reads its own flags, so the option never
    reaches them. */
inline std::optional<std::filesystem::path> freshSeedFolder (int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp (argv[i], "--write-seeds") == 0)
        {
            const std::filesystem::path dir (argv[i + 1]);
            std::filesystem::remove_all (dir);
            std::filesystem::create_directories (dir);
            return dir;
        }
    }
    return std::nullopt;
}

} // namespace tarv::fuzz
