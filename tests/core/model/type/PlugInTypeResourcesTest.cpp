/*
 * Checks how a plug-in type finds and loads the files it needs (metadata, help documents and DSP
 * object files) and how it builds its product links. Most lookup tests first create a
 * ResourcesFolder, which redirects lookups to a temporary folder, and then ask a type or the free
 * path functions. A lookup without a result answers a fixed failure text instead of throwing, and
 * the tests follow that text into the callers. A recording environment keeps the metadata texts it
 * was given to parse and the object loads it was asked for, which shows what is cached and what is
 * tried again.
 */
#include "tests/core/model/LogCapture.h"
#include "tests/core/model/type/TestProductType.h"

#include "core/model/type/KXResourcePaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace KXTest;

namespace
{
/** A bundle "Contents/Resources" folder of the test's own, used for every lookup while it
    lives. */
class ResourcesFolder
{
public:
    // The redirection is set through a free function and holds for the whole process, so keep only
    // one of these alive at a time: the destructor of a second one would also end the redirection
    // of the first.
    ResourcesFolder()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep test programs that run at the same time out of
        // each other's folders.
        mRoot = std::filesystem::temp_directory_path()
              / ("kxtype-" + std::to_string (::getpid()) + "-" + test->name()) / "Contents" / "Resources";
        std::filesystem::create_directories (mRoot);
        KX::setResourcesFolderForTesting (mRoot.string());
    }

    // Ends the redirection before the files go, so no lookup is pointed at a deleted folder.
    ~ResourcesFolder()
    {
        KX::setResourcesFolderForTesting ({});
        std::error_code ignored;
        // Two steps up from "Contents/Resources" is the "kxtype-..." folder, so the whole tree
        // goes. The error_code form is needed because an exception leaving a destructor would end
        // the program.
        std::filesystem::remove_all (mRoot.parent_path().parent_path(), ignored);
    }

    // The name may hold subfolders, which are created first. The answer is the full path, which
    // the tests compare with the lookup results.
    std::string add (const std::string& name, const std::string& contents)
    {
        const auto path = mRoot / name;
        std::filesystem::create_directories (path.parent_path());
        // The temporary stream is closed at the end of this statement, so the contents are written
        // out before the path is returned.
        std::ofstream (path, std::ios::binary) << contents;
        return path.string();
    }

    const std::filesystem::path& root() const { return mRoot; }

private:
    std::filesystem::path mRoot;
};

} // namespace

TEST (PlugInTypeResources, NativeObjectFileNames)
{
    TypeRig rig;
    EXPECT_EQ (rig.mono.getNativeObjectFileName (10), "TBX1_mac.dspobj");
    EXPECT_EQ (rig.mono.getNativeObjectFileName (11), "TBX1_3d.dspobj");

    for (const QRARuntimeArchitecture architecture : { 0, 1, 9, 12, 13, 14 })
    {
        try
        {
            rig.mono.getNativeObjectFileName (architecture);
            // Reached only when the call above returns, so an architecture that gets a file name
            // fails the test.
            ADD_FAILURE() << "no exception for " << architecture;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "Invalid QRARuntimeArchitecture: RTA is not defined.");
        }
    }
}

TEST (PlugInTypeResources, MissingResourcesAnswerTheFailureText)
{
    // Nothing is added to this folder, so the lookups below all fail, whatever is installed beside
    // the test program.
    ResourcesFolder folder;
    TypeRig rig;

    std::string path, fileName;
    QRAPlugInType::makeMetadataPath (KXFourCC ("ZKD2"), path, fileName);
    EXPECT_EQ (fileName, "ZKD2.pluginmd");
    EXPECT_EQ (path, "GetPathForResourceFailed");

    // Zero bytes of the code stay in the file name; such a name never resolves.
    QRAPlugInType::makeMetadataPath (0x41420043u, path, fileName);
    // The length is given because a plain literal would end at the zero byte: 2 letters, the zero,
    // the C and the 9 characters of ".pluginmd" make 13.
    EXPECT_EQ (fileName, std::string ("AB\0C.pluginmd", 13));
    EXPECT_EQ (path, "GetPathForResourceFailed");

    // Starts with a text to show that readMetadata leaves its argument alone when there is no
    // file. getMetadataPath below writes the failure text instead.
    KX::PortableString text ("kept");
    rig.mono.readMetadata (text);
    EXPECT_STREQ (text.get(), "kept");

    KX::PortableString metadataPath;
    rig.mono.getMetadataPath (metadataPath);
    EXPECT_STREQ (metadataPath.get(), "GetPathForResourceFailed");

    EXPECT_STREQ (rig.mono.getDoxResourcePath(), "GetPathForResourceFailed");
}

TEST (PlugInTypeResources, PresentResourcesResolveInsideTheResourcesFolder)
{
    ResourcesFolder folder;
    TypeRig rig;

    const auto metadataFile = folder.add ("metadata/TBX1.pluginmd", "{\"type\":\"TBX1\"}");
    const auto monoDox = folder.add ("ABTestBox(mm).dox", "mono help");
    const auto stereoDox = folder.add ("ABTestBox(ss).dox", "stereo help");
    // Lands in "Contents", one level above the resources folder but still inside the tree that is
    // deleted. The file exists, so the refusal below is due to where it lies and not to its
    // absence.
    folder.add ("../outside.txt", "not a resource");

    KX::PortableString text;
    rig.mono.readMetadata (text);
    EXPECT_STREQ (text.get(), "{\"type\":\"TBX1\"}");

    KX::PortableString metadataPath;
    rig.mono.getMetadataPath (metadataPath);
    EXPECT_EQ (std::string (metadataPath.get()), metadataFile);

    // Each type answers a text of its own that a later call on another type leaves alone.
    const char* mono = rig.mono.getDoxResourcePath();
    const char* stereo = rig.stereo.getDoxResourcePath();
    EXPECT_EQ (std::string (mono), monoDox);
    EXPECT_EQ (std::string (stereo), stereoDox);

    EXPECT_EQ (getPathForResource ("../outside.txt"), "GetPathForResourceFailed");
    // An absolute path is refused even though it names a resource that was found by its relative
    // name.
    EXPECT_EQ (getPathForResource ((folder.root() / "metadata/TBX1.pluginmd").string()), "GetPathForResourceFailed");
    EXPECT_EQ (getPathForResource (""), "GetPathForResourceFailed");
    EXPECT_EQ (getPathForResource ("metadata"), "GetPathForResourceFailed"); // a folder is no file

    char small[8];
    // Filled with 'x' so that the zero expected in the last byte must come from the call. Eight
    // bytes hold seven characters of the path and the terminator.
    std::memset (small, 'x', sizeof (small));
    copyPathForResource ("metadata/TBX1.pluginmd", small, sizeof (small));
    EXPECT_EQ (small[7], '\0');
    EXPECT_EQ (std::string (small), metadataFile.substr (0, 7));
}

TEST (PlugInTypeResources, MetadataHandleIsParsedUntilTheEnvironmentAnswers)
{
    ResourcesFolder folder;
    folder.add ("metadata/TBX1.pluginmd", "meta");

    // Made from a plain number and never dereferenced here, as the test only compares handles.
    auto* handle = reinterpret_cast<QRAMetadataHandle> (uintptr_t (0x4D45));
    RecordingEnvironment environment;
    TestTypeGroup group (&environment);
    // Held by pointer so that it can be destroyed in the middle of the test, while stereo and the
    // environment live on.
    auto mono = std::make_unique<TestProductType> (&group, &environment, kMonoTypeCode);
    TestProductType stereo (&group, &environment, kStereoTypeCode);

    EXPECT_EQ (mono->getMetadataHandle(), nullptr);
    EXPECT_EQ (mono->getMetadataHandle(), nullptr);
    environment.metadata = handle;
    EXPECT_EQ (mono->getMetadataHandle(), handle);
    EXPECT_EQ (mono->getMetadataHandle(), handle);
    // Three parses for four calls: both null answers led to a new attempt, the third call got the
    // handle, and the fourth was answered from the cache.
    EXPECT_EQ (environment.parsed, (std::vector<std::string> { "meta", "meta", "meta" }));

    EXPECT_EQ (stereo.getMetadataHandle(), handle);
    EXPECT_EQ (environment.parsed.back(), ""); // no file for TBX2: nothing read

    mono.reset();
    // The type releases its handle when it is destroyed. stereo is still alive, so its own release
    // is not in the list yet.
    EXPECT_EQ (environment.released, (std::vector<QRAMetadataHandle> { handle }));
}

TEST (PlugInTypeResources, QueryImplementationCachesLoadsAndLogsFailures)
{
    LogCapture log;
    ResourcesFolder folder;
    const auto objectFile = folder.add ("build/TBX1_mac.dspobj", "object");
    TypeRig rig;

    // Outside the table, and inside it without an implementation: logged, null.
    for (const QRARuntimeArchitecture architecture : { 20, 12, -1 })
    {
        EXPECT_EQ (rig.mono.QueryImplementation (architecture), nullptr);
        const std::string expected = "Error: QRAPlugInType::QueryImplementation for isa " + std::to_string (architecture)
                                   + " in 'AB Test Box' not implemented!\n";
        // Searched for rather than compared, so other text in the log does not matter.
        EXPECT_NE (log.take().find (expected), std::string::npos) << architecture;
    }

    // A failed native load is tried again; a success is cached.
    EXPECT_EQ (rig.mono.QueryImplementation (10), nullptr);
    auto* implementation = reinterpret_cast<QRAImplementationHandle> (uintptr_t (0x1A));
    rig.environment.implementation = implementation;
    EXPECT_EQ (rig.mono.QueryImplementation (10), implementation);
    EXPECT_EQ (rig.mono.QueryImplementation (10), implementation);
    // Three calls made two loads: the first failed, the second succeeded and the third came from
    // the cache.
    ASSERT_EQ (rig.environment.loads.size(), 2u);
    EXPECT_EQ (rig.environment.loads[1].first, 10);
    EXPECT_EQ (rig.environment.loads[1].second, objectFile);

    // The 3d object file is missing: the environment is asked with the failure text.
    rig.environment.implementation = nullptr;
    // The success for architecture 10 is not used for 11: each has its own cached entry, so the
    // environment is asked a third time.
    EXPECT_EQ (rig.mono.QueryImplementation (11), nullptr);
    EXPECT_EQ (rig.environment.loads.back().second, "GetPathForResourceFailed");

    // Remote architectures have no implementation in the base.
    EXPECT_EQ (rig.mono.QueryImplementation (1), nullptr);
    EXPECT_EQ (rig.mono.QueryImplementation (9), nullptr);
    // Still three loads: the two remote architectures answer null without asking the environment.
    EXPECT_EQ (rig.environment.loads.size(), 3u);
}

TEST (PlugInTypeResources, DefaultLinksComeFirstInOrder)
{
    TypeRig rig;
    const auto links = rig.mono.getLinks();
    // Five default links and one that the test type adds itself, which comes last.
    ASSERT_EQ (links.size(), 6u);

    struct Expected
    {
        const char* key;
        const char* label;
        uint32_t kind;
    };
    const Expected expected[] = {
        { "kxsite", "Vorlund Website", 8 },
        { "kxsupport", "Vorlund Tech Support", 0 },
        { "kxfaq", "Vorlund FAQs", 8 },
        { "prod", "Test Box Product Page", 4 },
        { "um", "Test Box Users Guide [PDF]", 8 },
    };

    for (size_t i = 0; i < 5; ++i)
    {
        // The link carries the key as l, the version as v and the product code as p. makeLinkURL
        // below fills the same three places from its arguments.
        EXPECT_EQ (links[i].url, std::string ("https://go.vorlund.com/l/?l=") + expected[i].key + "&v=4.0.69.233&p=TBOX");
        EXPECT_EQ (links[i].label, expected[i].label);
        EXPECT_EQ (links[i].kind, expected[i].kind);
    }
    EXPECT_EQ (links[5].label, "Partner");

    EXPECT_EQ (QRAPlugInType::makeLinkURL ("k", "1.2", "P"), "https://go.vorlund.com/l/?l=k&v=1.2&p=P");
}

TEST (PlugInTypeResources, LibraryOutsideABundleKeepsResourcesInAFolderOfItsName)
{
    // This test program is such a library: the resources lie in "<name>/Contents/Resources"
    // beside it, found from its own file, not from the current directory.
    const auto self = std::filesystem::canonical ("/proc/self/exe");
    // No ResourcesFolder here, as its redirection would hide the real rule. For a program at
    // "/a/b/tests.bin" the stem is "tests", which gives "/a/b/tests/Contents/Resources".
    EXPECT_EQ (KX::getResourcesFolder(), (self.parent_path() / self.stem() / "Contents" / "Resources").string());
}
