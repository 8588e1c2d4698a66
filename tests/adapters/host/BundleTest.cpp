// The shipped libraries: bundle layout, the exact set of exported names, and a clean load.
#include "platform/vst2/KXVst2Abi.h"
#include "support/OpenFileCount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <link.h>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
/** Names of the defined, globally visible functions and objects in an ELF shared library. */
std::set<std::string> exportedSymbols (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // A missing file reads as zero bytes and ends here too. The empty set then fails the caller's
    // comparison, since each deliverable expects some names.
    if (bytes.size() < sizeof (Elf64_Ehdr))
        return names;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*> (bytes.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*> (bytes.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i)
    {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // In a symbol table's section header, sh_link is the index of the string table that
        // st_name counts into.
        const auto& strtab = sections[sections[i].sh_link];
        const auto* syms = reinterpret_cast<const Elf64_Sym*> (bytes.data() + sections[i].sh_offset);
        const size_t count = sections[i].sh_size / sizeof (Elf64_Sym);
        for (size_t s = 0; s < count; ++s)
        {
            const auto bind = ELF64_ST_BIND (syms[s].st_info);
            // Undefined entries are imports and local ones are invisible to other modules. Weak
            // definitions can be bound from outside just like global ones, so they count as
            // exports.
            if (syms[s].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK))
                continue;
            names.insert (bytes.data() + strtab.sh_offset + syms[s].st_name);
        }
    }
    return names;
}

struct Deliverable
{
    const char* path;
    // Empty for a binary that ships without a bundle, which skips the layout checks.
    const char* bundleSuffix; // the folder the binary sits in, relative to the binary
    std::set<std::string> exports;
};

const std::set<std::string> kVST3 { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
const std::set<std::string> kVST2 { "VSTPluginMain", "MAIN" };
// This library answers for all three formats, so its set is the seven ACF names plus the VST3 and
// VST2 ones.
const std::set<std::string> kAAXAll { "ACFStartup", "ACFShutdown", "ACFRegisterPlugin", "ACFRegisterComponent",
                                      "ACFGetClassFactory", "ACFGetSDKVersion", "ACFCanUnloadNow",
                                      "GetPluginFactory", "ModuleEntry", "ModuleExit", "VSTPluginMain", "MAIN" };
} // namespace

TEST (Bundles, LayoutAndExports)
{
    const Deliverable deliverables[] = {
        { KX_AAX_BINARY, "WQTarvelDI.aaxplugin/Contents/x86_64-linux", kAAXAll },
        { KX_VST3_BINARY, "WQTarvelDI_VST3.vst3/Contents/x86_64-linux", kVST3 },
        { KX_VST2_BINARY, "", kVST2 },
    };
    for (const auto& d : deliverables)
    {
        SCOPED_TRACE (d.path);
        const fs::path binary (d.path);
        ASSERT_TRUE (fs::exists (binary));
        if (d.bundleSuffix[0] != 0)
        {
            // Compares only the tail of the folder, as the build directory in front of it varies;
            // generic_string gives forward slashes to match the suffix.
            EXPECT_EQ (binary.parent_path().generic_string().substr (binary.parent_path().generic_string().size() - std::string (d.bundleSuffix).size()), d.bundleSuffix);
            EXPECT_TRUE (fs::is_directory (binary.parent_path().parent_path() / "Resources"));
        }
        // Equality works both ways: a symbol that leaks out fails the test just as a missing entry
        // point does.
        EXPECT_EQ (exportedSymbols (d.path), d.exports);
    }
}

TEST (Bundles, VST3ModuleLoadsAndUnloadsCleanly)
{
    // RTLD_NOW resolves every function at load, so an unresolved one fails here and not at its
    // first call. RTLD_LOCAL keeps the library's names from serving libraries loaded later.
    void* handle = ::dlopen (KX_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror();
    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    auto entry = reinterpret_cast<EntryFn> (::dlsym (handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFn> (::dlsym (handle, "ModuleExit"));
    ASSERT_NE (entry, nullptr);
    ASSERT_NE (exit, nullptr);
    EXPECT_TRUE (entry (handle));
    EXPECT_TRUE (exit());
    EXPECT_EQ (::dlclose (handle), 0);
}

namespace
{
// The maps list real paths, so the library's path is made canonical first; a symbolic link in it
// would otherwise never match.
bool isMapped (const fs::path& library)
{
    std::ifstream maps ("/proc/self/maps");
    const std::string name = fs::canonical (library).string();
    for (std::string line; std::getline (maps, line);)
        if (line.find (name) != std::string::npos)
            return true;
    return false;
}

// A file that does not exist counts as 0, which lets the test take its starting count before the
// first log is written.
size_t countOf (const fs::path& file, const std::string& text)
{
    std::ifstream in (file);
    std::stringstream content;
    content << in.rdbuf();
    const std::string all = content.str();
    size_t count = 0;
    for (size_t at = all.find (text); at != std::string::npos; at = all.find (text, at + 1))
        ++count;
    return count;
}

// Claims VST 2.4 when asked for the version and answers 0 to all other requests.
VstIntPtr quietHost (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

// Hosts load a library many times in one process (a scan, then each project): every load closes
// its log again when it unloads, and none wipes what the loads before it wrote.
TEST (Bundles, EachLoadClosesItsLogAndKeepsTheLinesOfTheLoadsBefore)
{
    const char* stateHome = std::getenv ("XDG_STATE_HOME");
    // Unset and relative values are both replaced, as the XDG rules accept only absolute paths.
    // This must happen before the first dlopen, so that the library finds the same folder as the
    // test.
    if (stateHome == nullptr || stateHome[0] != '/')
    {
        const fs::path own = fs::temp_directory_path() / ("kx-bundle-state-" + std::to_string (::getpid()));
        fs::create_directories (own);
        ::setenv ("XDG_STATE_HOME", own.c_str(), 1);
        // Read again, because the pointer from before setenv is null or may no longer be valid.
        stateHome = std::getenv ("XDG_STATE_HOME");
    }
    const fs::path log = fs::path (stateHome) / "KXShell" / "QRAConsole3d.log";
    // The 13 bytes are the 12 characters of notAChunk plus its terminating zero, which sizeof
    // includes; changing that text changes this line.
    const std::string line = "VST2 chunk of 13 bytes refused";
    // The log may hold lines from earlier runs, so only the increase is judged.
    const size_t linesBefore = countOf (log, line);
    const int filesBefore = KXTest::openFileCount();

    constexpr int kLoads = 3;
    for (int load = 0; load < kLoads; ++load)
    {
        SCOPED_TRACE ("load " + std::to_string (load));
        void* handle = ::dlopen (KX_VST2_BINARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << ::dlerror();
        auto main = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (::dlsym (handle, "VSTPluginMain"));
        ASSERT_NE (main, nullptr);
        AEffect* effect = main (&quietHost);
        ASSERT_NE (effect, nullptr);
        effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
        char notAChunk[] = "not a chunk!";
        EXPECT_EQ (effect->dispatcher (effect, effSetChunk, 0, VstIntPtr (sizeof (notAChunk)), notAChunk, 0.0f), 0);
        // The effect's code lives in the library, so it has to be closed before dlclose unmaps it.
        effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
        ASSERT_EQ (::dlclose (handle), 0);

        // dlclose can return 0 and still leave the library mapped, for example while something
        // else holds a reference.
        ASSERT_FALSE (isMapped (KX_VST2_BINARY)) << "the library stayed loaded: its unload is not what is tested";
        EXPECT_EQ (KXTest::openFileCount(), filesBefore);
    }
    // Each load adds one line. A load that emptied the log would take the earlier lines with it,
    // and the total would fall short of three more.
    EXPECT_EQ (countOf (log, line), linesBefore + kLoads);
}
