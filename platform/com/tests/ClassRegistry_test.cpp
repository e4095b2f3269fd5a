/*
 * Checks what happens when an in-process class's registry keys are written over existing ones:
 * first while another thread keeps looking the class up, then with leftovers planted under the
 * class key. Both tests write the same constant key set and vary the library path or the type
 * library. Each sets up its IsolatedEnvironment before touching the registry, then reads the
 * outcome back through the look-up functions or directly opened keys.
 */
#include <gtest/gtest.h>

#include "ClassRegistry.h"
#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

const platform::com::InprocClassKeys kKeys{
    "{5A1D2C3B-0F4E-4B6A-9C7D-1E2F3A4B5C6D}", "Probe Class", "VarloTest.Probe.1", "VarloTest.Probe", "Apartment",
    "{6B2E3D4C-1A5F-4C7B-8D9E-2F3A4B5C6D7E}", true};

// A component registers itself again each time a program loads it; another program that
// looks the class up meanwhile must find it, under the old library or the new.
TEST(ClassRegistry, AClassWrittenAgainStaysRegisteredForReadersMeanwhile)
{
    testsupport::IsolatedEnvironment isolated;
    ASSERT_EQ(platform::com::WriteInprocClassKeys(kKeys, "/opt/a/libprobe.so"), S_OK);

    std::atomic<bool> writing{true};
    // EXPECT rather than ASSERT inside the thread: an early return would skip clearing the flag,
    // and the reading loop would never end.
    std::thread writer([&] {
        // Rounds run from 0 to 149, so the last is odd and leaves /opt/a in place, which the final
        // check relies on.
        for (int round = 0; round < 150; ++round)
            EXPECT_EQ(platform::com::WriteInprocClassKeys(kKeys, round % 2 ? "/opt/a/libprobe.so" : "/opt/b/libprobe.so"),
                      S_OK);
        writing = false;
    });
    int misses = 0;
    int reads = 0;
    // Misses are counted, not asserted, because leaving the test here would destroy a thread not
    // yet joined and end the program.
    while (writing) {
        std::string library;
        std::string clsid;
        if (platform::com::InprocServerOf(kKeys.clsid, library) != S_OK ||
            platform::com::CLSIDFromProgID(kKeys.progId, clsid) != S_OK)
            ++misses;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(misses, 0) << "of " << reads << " look-ups";

    std::string library;
    ASSERT_EQ(platform::com::InprocServerOf(kKeys.clsid, library), S_OK);
    EXPECT_EQ(library, "/opt/a/libprobe.so");
}

// Writing replaces the class's key whole: a subkey or value the new keys do not have is gone.
TEST(ClassRegistry, WritingAgainDropsWhatTheNewKeysDoNotHave)
{
    using platform::registry::Key;
    testsupport::IsolatedEnvironment isolated;
    const std::string classKey = "Software\\Classes\\CLSID\\" + kKeys.clsid;
    ASSERT_EQ(platform::com::WriteInprocClassKeys(kKeys, "/opt/a/libprobe.so"), S_OK);
    const std::string clsidPath = "CLSID\\" + kKeys.clsid;
    // The leftovers cover four cases: a nested foreign subkey, a foreign value in a subkey that is
    // written again, a subkey below such a one, and a foreign value on the class key itself.
    ASSERT_TRUE(platform::com::WriteClassesString(clsidPath + "\\Stale\\Deep", "", "x"));
    ASSERT_TRUE(platform::com::WriteClassesString(clsidPath + "\\InprocServer32", "Other", "x"));
    ASSERT_TRUE(platform::com::WriteClassesString(clsidPath + "\\ProgID\\Below", "", "x"));
    ASSERT_TRUE(platform::com::WriteClassesString(clsidPath, "Extra", "x"));
    platform::com::InprocClassKeys plain = kKeys;
    plain.typeLibrary.clear();
    ASSERT_EQ(platform::com::WriteInprocClassKeys(plain, "/opt/c/libprobe.so"), S_OK);

    for (const char* gone : {"\\TypeLib", "\\Stale", "\\ProgID\\Below"}) {
        std::unique_ptr<Key> key;
        EXPECT_EQ(Key::open(platform::registry::Root::LocalMachine, classKey + gone, platform::registry::Access::Read, key),
                  platform::registry::Status::NotFound)
            << gone;
    }
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::open(platform::registry::Root::LocalMachine, classKey, platform::registry::Access::Read, key),
              platform::registry::Status::Ok);
    // The empty name is the key's default value; "Extra" must be gone.
    EXPECT_EQ(key->valueNames(), std::vector<std::string>{""});
    ASSERT_EQ(Key::open(platform::registry::Root::LocalMachine, classKey + "\\InprocServer32",
                        platform::registry::Access::Read, key),
              platform::registry::Status::Ok);
    // The vectors compare in order, so this also fixes the order in which the names come back.
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"", "ThreadingModel"}));
    std::string library;
    std::string clsid;
    EXPECT_EQ(platform::com::InprocServerOf(kKeys.clsid, library), S_OK);
    EXPECT_EQ(library, "/opt/c/libprobe.so");
    EXPECT_EQ(platform::com::CLSIDFromProgID(kKeys.progId, clsid), S_OK);
}

}  // namespace
