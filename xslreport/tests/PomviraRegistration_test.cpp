// The shared library registers its class and is loaded through the class registry.

#include "PomviraFixture.h"

#include "ClassKeyValue.h"
#include "com/ClassRegistry.h"

namespace {

using namespace pomvira_test;
using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

using testsupport::ClassKeyValue;

// Creates an object through the class registry, by class id or ProgID. The void pointer may be
// cast straight to IPomvira only because IID_IPomvira was the interface asked for. On failure the
// answer is an empty pointer, and the reason stays in result for the caller to check.
ComPtr<IPomvira> Create(const std::string& classIdOrProgId, HRESULT* result)
{
    void* object = nullptr;
    *result = platform::com::CoCreateInstance(classIdOrProgId, pomvira::IID_IPomvira, &object);
    return ComPtr<IPomvira>::Adopt(SUCCEEDED(*result) ? static_cast<IPomvira*>(object) : nullptr);
}

using PomviraRegistration = PomviraTest;

TEST_F(PomviraRegistration, RegistrationWritesTheClassKeysAndUnregistrationRemovesThem)
{
    ASSERT_EQ(platform::com::RegisterInprocServer(POMVIRA_LIBRARY), S_OK);
    // The registered path is compared as a string, so links and relative parts are resolved first.
    const std::string library = std::filesystem::canonical(POMVIRA_LIBRARY).string();
    const std::string clsid = "CLSID\\{E8A6479B-8407-468F-B154-6D7759DB6943}";
    const struct {
        std::string path;
        const char* name;
        std::string value;
    } rows[] = {
        {"Pomvira.Pomvira.1", "", "Pomvira Class"},
        {"Pomvira.Pomvira.1\\CLSID", "", pomvira::CLSID_Pomvira},
        {"Pomvira.Pomvira", "", "Pomvira Class"},
        {"Pomvira.Pomvira\\CLSID", "", pomvira::CLSID_Pomvira},
        {"Pomvira.Pomvira\\CurVer", "", "Pomvira.Pomvira.1"},
        {clsid, "", "Pomvira Class"},
        {clsid + "\\ProgID", "", "Pomvira.Pomvira.1"},
        {clsid + "\\VersionIndependentProgID", "", "Pomvira.Pomvira"},
        {clsid + "\\Programmable", "", ""},
        {clsid + "\\InprocServer32", "", library},
        {clsid + "\\InprocServer32", "ThreadingModel", "Both"},
        {clsid + "\\TypeLib", "", pomvira::kLibraryId},
    };
    // EXPECT rather than ASSERT, so one run reports every row that differs, each with its key path
    // and value name.
    for (const auto& row : rows)
        EXPECT_EQ(ClassKeyValue(row.path, row.name), row.value) << row.path << " " << row.name;

    ASSERT_EQ(platform::com::UnregisterInprocServer(POMVIRA_LIBRARY), S_OK);
    // ClassKeyValue answers "(missing)" for what is not there, which keeps an absent key apart
    // from the Programmable row's empty value.
    EXPECT_EQ(ClassKeyValue(clsid + "\\InprocServer32"), "(missing)");
    HRESULT result = S_OK;
    EXPECT_FALSE(Create(pomvira::kVersionIndependentProgId, &result));
    EXPECT_EQ(result, CO_E_CLASSSTRING);
}

TEST_F(PomviraRegistration, TheLoadedLibraryTransformsAndUnloadsWhenReleased)
{
    ASSERT_EQ(platform::com::RegisterInprocServer(POMVIRA_LIBRARY), S_OK);
    HRESULT result = E_FAIL;
    // An interface id is neither a registered class id nor a ProgID, so nothing is created from
    // it.
    EXPECT_FALSE(Create(pomvira::IID_IPomvira, &result));
    {
        // The pointer lives in this inner block, so its object is released before the next one is
        // created.
        ComPtr<IPomvira> pomvira = Create("Pomvira.Pomvira", &result);
        ASSERT_TRUE(pomvira) << std::hex << result;
        ASSERT_EQ(pomvira->LoadXMLData("<r><v>Grüße</v></r>"), S_OK);
        ASSERT_EQ(pomvira->LoadXSLFile(VARIANT(Sheet("p.xsl", XslSheet(
                                                              "<xsl:param name=\"p\"/><xsl:template match=\"/\">"
                                                              "<xsl:value-of select=\"concat($p, ' ', r/v)\"/>"
                                                              "</xsl:template>")))),
                  S_OK);
        ASSERT_EQ(pomvira->AddXSLParameter("p", VARIANT(BSTR("¿Qué?"))), S_OK);
        ASSERT_EQ(pomvira->TransformToFile(Out("out.txt")), S_OK);
        EXPECT_EQ(testsupport::readFile(Out("out.txt")), "¿Qué? Grüße");
    }
    // The same class id in lower case: the lookup must not depend on the case of the hexadecimal
    // digits.
    ComPtr<IPomvira> byClassId = Create("{e8a6479b-8407-468f-b154-6d7759db6943}", &result);
    EXPECT_TRUE(byClassId);
    // The last reference goes before unused libraries are freed, because the object's code lives
    // in the library and its module lock counts as use.
    byClassId = ComPtr<IPomvira>();
    platform::com::CoFreeUnusedLibraries();
}

}  // namespace
