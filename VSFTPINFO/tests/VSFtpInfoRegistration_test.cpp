/*
 * Registers the component library in an isolated settings store and checks what a client then
 * sees: the class keys, object creation by name or class id, and how long the library stays
 * loaded. Each test registers the library itself, because the fixture provides only the empty
 * environment. Failure codes are compared exactly, since they tell an unknown name, an
 * unregistered class and an unsupported interface apart.
 */
#include "FtpComponentFixture.h"
#include "ClassKeyValue.h"
#include "registry/Registry.h"

#include <dlfcn.h>

namespace {

using namespace ftp_test;
using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

using testsupport::ClassKeyValue;

class VSFtpInfoRegistrationTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment env;
};

TEST_F(VSFtpInfoRegistrationTest, RegistrationWritesTheClassKeysAndUnregistrationRemovesThem)
{
    ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
    // The InprocServer32 row expects the resolved path, so a relative or linked build path is made
    // canonical before the comparison.
    const std::string library = std::filesystem::canonical(VSFTPINFO_LIBRARY).string();
    struct Row {
        const char* path;
        const char* name;
        std::string value;
    };
    // "(missing)" stands for an absent key, while an empty value means the key exists without
    // text. The Programmable rows depend on this: FTPInfo has no such key, FTPFileOps has an empty
    // one.
    const Row rows[] = {
        {"VSFtpInfo.FTPInfo.1", "", "FTPInfo Class"},
        {"VSFtpInfo.FTPInfo.1\\CLSID", "", vsftpinfo::CLSID_FTPInfo},
        {"VSFtpInfo.FTPInfo\\CurVer", "", "VSFtpInfo.FTPInfo.1"},
        {"CLSID\\{8B637BE0-4617-4a51-A827-4FE7CF83609E}", "", "FTPInfo Class"},
        {"CLSID\\{8B637BE0-4617-4a51-A827-4FE7CF83609E}\\InprocServer32", "", library},
        {"CLSID\\{8B637BE0-4617-4a51-A827-4FE7CF83609E}\\InprocServer32", "ThreadingModel", "Apartment"},
        {"CLSID\\{8B637BE0-4617-4a51-A827-4FE7CF83609E}\\TypeLib", "", vsftpinfo::kLibraryId},
        {"CLSID\\{8B637BE0-4617-4a51-A827-4FE7CF83609E}\\Programmable", "", "(missing)"},
        {"VSFtpInfo.FTPFileOps\\CLSID", "", vsftpinfo::CLSID_FTPFileOps},
        {"CLSID\\{96B83CFF-F60D-479f-BF4B-6D57440E6515}\\ProgID", "", "VSFtpInfo.FTPFileOps.1"},
        {"CLSID\\{96B83CFF-F60D-479f-BF4B-6D57440E6515}\\VersionIndependentProgID", "", "VSFtpInfo.FTPFileOps"},
        {"CLSID\\{96B83CFF-F60D-479f-BF4B-6D57440E6515}\\Programmable", "", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ClassKeyValue(row.path, row.name), row.value) << row.path << " " << row.name;

    ASSERT_EQ(platform::com::UnregisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
    EXPECT_EQ(ClassKeyValue("VSFtpInfo.FTPInfo.1\\CLSID"), "(missing)");
    EXPECT_EQ(ClassKeyValue("CLSID\\{96B83CFF-F60D-479f-BF4B-6D57440E6515}\\InprocServer32"), "(missing)");
    HRESULT result = S_OK;
    // A program id must first be looked up to get a class id, so its removal gives
    // CO_E_CLASSSTRING. A class id needs no lookup and fails later, as a class that is not
    // registered.
    EXPECT_FALSE(Create<IFTPInfo>(vsftpinfo::kFTPInfoProgId, vsftpinfo::IID_IFTPInfo, &result));
    EXPECT_EQ(result, CO_E_CLASSSTRING);
    EXPECT_FALSE(Create<IFTPInfo>(vsftpinfo::CLSID_FTPInfo, vsftpinfo::IID_IFTPInfo, &result));
    EXPECT_EQ(result, REGDB_E_CLASSNOTREG);
}

TEST_F(VSFtpInfoRegistrationTest, ClassesAreCreatedByProgIdOrClassIdWithTheInterfaceAsked)
{
    ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
    HRESULT result = E_FAIL;
    EXPECT_TRUE(Create<IFTPInfo>("VSFtpInfo.FTPInfo", vsftpinfo::IID_IFTPInfo, &result));
    // The class id is given in lower case, though the key is written in mixed case: the lookup
    // must ignore case.
    EXPECT_TRUE(Create<IFTPInfo>("{8b637be0-4617-4a51-a827-4fe7cf83609e}", vsftpinfo::IID_IFTPInfo, &result));
    ComPtr<IFTPFileOps> ops = Create<IFTPFileOps>(vsftpinfo::CLSID_FTPFileOps, vsftpinfo::IID_IFTPFileOps, &result);
    EXPECT_TRUE(ops);
    EXPECT_EQ(ops->SetFtpPassivity(1), S_OK);

    // The class exists here but does not offer the interface, so the result is E_NOINTERFACE and
    // not a class error.
    EXPECT_FALSE(Create<IFTPInfo>(vsftpinfo::kFTPFileOpsProgId, vsftpinfo::IID_IFTPInfo, &result));
    EXPECT_EQ(result, E_NOINTERFACE);
    EXPECT_FALSE(Create<IFTPInfo>("VSFtpInfo.NoSuchClass", vsftpinfo::IID_IFTPInfo, &result));
    EXPECT_EQ(result, CO_E_CLASSSTRING);
}

TEST_F(VSFtpInfoRegistrationTest, TheLibraryStaysLoadedWhileItsObjectsLive)
{
    ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
    // RTLD_NOLOAD loads nothing; it returns a handle only when the library is already in the
    // process. Such a handle counts as a reference, hence the dlclose.
    void* library = dlopen(VSFTPINFO_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (library)
        dlclose(library);
    ComPtr<IFTPInfo> info = Create<IFTPInfo>(vsftpinfo::kFTPInfoProgId, vsftpinfo::IID_IFTPInfo);
    ASSERT_TRUE(info);
    // This handle is held to the end of the test, so canUnload still points into mapped code after
    // the object is released.
    void* handle = dlopen(VSFTPINFO_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    const auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);
    platform::com::CoFreeUnusedLibraries();
    EXPECT_EQ(info->SetInitialFtpInfo("s", "u", "p", "/"), S_OK);  // still loaded
    info.Reset();
    // The answer changes from S_FALSE to S_OK once the only object is gone.
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(handle);
}

}  // namespace
