// The record operations through their dialogs, shown in this process as the controller shows
// them on its display: the scan-parameter editor (the scanplan component, loaded through the
// class registry) and the compare-sites dialog, driven by a script of steps.
//
// The end-to-end script runs the test with VARLO_RECORD_ADDRESS and VARLO_RECORD_FOLDER:
// the settings are then recorded for that site into that folder (site.spln, compare.spln)
// and the comparison's baseline (baseline.vts) is scanned by the desktop program.

#include "AutomateBrevant.h"
#include "DialogScript.h"
#include "ScanPlanEditor.h"
#include "ScanplanDialogIds.h"
#include "StartupParameters.h"
#include "WxCompareSitesDialog.h"
#include "com/ClassRegistry.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/notebook.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using dialogtest::Click;
using dialogtest::KeepPicture;
using dialogtest::ModalScript;
using dialogtest::ShownWithId;
using dialogtest::TextOf;

// The editor's URL page and its address box (the text after the scheme's prefix).
constexpr int kUrlPage = 107;
constexpr int kAddressBox = 203;

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string StartAddressOf(const std::string& settings)
{
    TStartupParameters parameters;
    return parameters.ParseXml(settings) ? parameters.start_URI : "<no settings>";
}

wxComboBox* AddressBox(wxWindow* editor)
{
    for (wxWindow* child : editor->GetChildren())
        if (auto* notebook = dynamic_cast<wxNotebook*>(child))
            for (size_t index = 0; index < notebook->GetPageCount(); ++index)
                if (notebook->GetPage(index)->GetId() == kUrlPage)
                    return dynamic_cast<wxComboBox*>(notebook->GetPage(index)->FindWindow(kAddressBox));
    return nullptr;
}

wxDialog* ShownEditor()
{
    return ShownWithId(IDD_SCANPLAN_DIALOG);
}

// Steps that wait for the editor, check that its Start button is hidden, put the address
// into its box (unless empty) and press the button; then (a second step, for scripts that go
// on) wait until it has closed.
std::vector<ModalScript::Step> InEditor(const std::string& address, int button, std::string* shown = nullptr)
{
    return {
        [=] {
            wxDialog* editor = ShownEditor();
            if (!editor)
                return false;
            wxWindow* start = editor->FindWindow(IDC_START);
            EXPECT_TRUE(!start || !start->IsShown()) << "the editor offers Start";
            wxComboBox* box = AddressBox(editor);
            EXPECT_NE(box, nullptr);
            if (box && shown)
                *shown = box->GetValue().utf8_string();
            if (box && !address.empty())
                box->SetValue(wxString::FromUTF8(address.substr(address.find("//") + 2)));
            Click(editor, button);
            return true;
        },
        [] { return ShownEditor() == nullptr; },
    };
}

std::vector<ModalScript::Step> Join(std::vector<std::vector<ModalScript::Step>> parts)
{
    std::vector<ModalScript::Step> steps;
    for (auto& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

class RecordDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_EQ(platform::com::RegisterInprocServer(SCANPLAN_LIBRARY), S_OK);
        const char* address = std::getenv("VARLO_RECORD_ADDRESS");
        const char* folder = std::getenv("VARLO_RECORD_FOLDER");
        if (address && folder) {
            m_address = address;
            m_folder = folder;
            m_services.desktopProgram = VARLO_DESKTOP_PROGRAM;
            // The desktop program's scan runs in an engine of a private bus.
            ASSERT_EQ(std::system((std::string(VARLO_CRANDLE_PROGRAM) + " -RegServer").c_str()), 0);
            m_bus = std::make_unique<testsupport::PrivateBus>();
        } else {
            // A stand-in desktop program writes the baseline map it is asked for.
            m_folder = m_dir.path();
            m_services.desktopProgram = m_dir / "varlo-desktop";
            testsupport::writeFile(m_services.desktopProgram,
                                   "#!/bin/sh\n"
                                   "for a in \"$@\"; do case \"$a\" in -savemap:*) echo map > \"${a#-savemap:}\" ;; "
                                   "esac; done\n");
            fs::permissions(m_services.desktopProgram, fs::perms::owner_all);
        }
        m_services.workingFolder = m_dir / "automation";
        m_services.launcher = &m_launcher;
        m_services.trace = [this](const std::string& line) { m_traces.push_back(line); };
        auto editor = [trace = m_services.trace](int flags, const std::string& settings) {
            return EditInScanPlanEditor(flags, settings, {}, trace);
        };
        m_services.editScanPlans = editor;
        m_services.compareSitesDialog = [editor] { return RunCompareSitesDialog(editor); };
        m_messages.Register();
    }
    void TearDown() override { m_messages.Unregister(); }

    desktoptest::DesktopSession m_session;  // the settings store, the display and the wx application
    std::unique_ptr<testsupport::PrivateBus> m_bus;
    testsupport::TempDir m_dir;
    ProcessDesktopLauncher m_launcher;
    CAutomationServices m_services;
    dialogtest::WxMessageBoxes m_messages;
    std::vector<std::string> m_traces;
    std::string m_address = "http://127.0.0.1:8/site/";
    fs::path m_folder;
};

TEST_F(RecordDialogsTest, AnalyzeRecordSavesTheEditorsSettingsAndCancelKeepsThem)
{
    CAutomateBrevant controller(m_services);
    const fs::path plan = m_folder / "site.spln";
    fs::remove(plan);
    {
        ModalScript script({InEditor(m_address, wxID_OK).front()});
        EXPECT_EQ(controller.AnalyzeSiteRecord(plan.string()), 0);
        EXPECT_TRUE(script.finished());
    }
    const std::string recorded = ReadText(plan);
    EXPECT_EQ(StartAddressOf(recorded), m_address);

    // The editor opens on the recorded settings; its Cancel leaves the file byte for byte.
    std::string shown;
    {
        ModalScript script({InEditor("http://127.0.0.1:9/other/", wxID_CANCEL, &shown).front()});
        EXPECT_EQ(controller.AnalyzeSiteRecord(plan.string()), 0);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(shown, m_address.substr(m_address.find("//") + 2));
    EXPECT_EQ(ReadText(plan), recorded);
    EXPECT_TRUE(m_messages.boxes.empty());
}

TEST_F(RecordDialogsTest, CompareRecordTakesBothSitesFromTheDialog)
{
    CAutomateBrevant controller(m_services);
    const fs::path comparison = m_folder / "compare.spln";
    const fs::path baseline = m_folder / "baseline.vts";
    fs::remove(comparison);
    fs::remove(baseline);
    auto dialog = [] { return ShownWithId(CWxCompareSitesDialog::IDD_COMPARE_SITES); };
    std::vector<ModalScript::Step> steps = Join({
        {[&] {
             // Continue before any Settings: the warning, and the dialog stays.
             if (!dialog())
                 return false;
             EXPECT_EQ(dialog()->GetTitle(), "Brevant Comparison Verification Point");
             Click(dialog(), wxID_OK);
             return true;
         },
         [&] {
             if (m_messages.boxes.empty())
                 return false;
             EXPECT_EQ(m_messages.boxes[0].text, "You must configure both a Baseline and Comparison Site.");
             EXPECT_EQ(m_messages.boxes[0].caption, "Compare Sites Verification Point Warning.");
             EXPECT_NE(dialog(), nullptr);
             Click(dialog(), CWxCompareSitesDialog::IDC_BASELINE_SETTINGS);
             return true;
         }},
        InEditor(m_address, wxID_OK),
        {[&] {
            EXPECT_EQ(TextOf(dialog(), CWxCompareSitesDialog::IDC_BASELINE_ADDRESS), m_address);
            EXPECT_FALSE(dialog()->FindWindow(CWxCompareSitesDialog::IDC_BASELINE_ADDRESS)->IsEnabled());
            Click(dialog(), CWxCompareSitesDialog::IDC_COMPARISON_SETTINGS);
            return true;
        }},
        InEditor("", wxID_CANCEL),
        {[&] {
            EXPECT_EQ(TextOf(dialog(), CWxCompareSitesDialog::IDC_COMPARISON_ADDRESS), "");
            Click(dialog(), wxID_OK);
            return true;
        },
         [&] {
             if (m_messages.boxes.size() < 2)
                 return false;
             Click(dialog(), CWxCompareSitesDialog::IDC_COMPARISON_SETTINGS);
             return true;
         }},
        InEditor(m_address, wxID_OK),
        {KeepPicture(dialog, "compare-sites-dialog.png"),
         [&] {
             EXPECT_EQ(TextOf(dialog(), CWxCompareSitesDialog::IDC_COMPARISON_ADDRESS), m_address);
             Click(dialog(), wxID_OK);
             return true;
         }},
    });
    {
        ModalScript script(steps, std::chrono::seconds(120));
        EXPECT_EQ(controller.CSRecord(baseline.string(), comparison.string()), 0);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(StartAddressOf(ReadText(comparison)), m_address);
    EXPECT_TRUE(fs::exists(baseline));
    EXPECT_EQ(m_messages.boxes.size(), 2u);
    EXPECT_TRUE(fs::is_empty(m_services.workingFolder)) << "the baseline settings were left";

    // Cancel records nothing.
    const fs::path cancelled = m_dir / "cancelled.spln";
    {
        ModalScript script({[&] {
            if (!dialog())
                return false;
            Click(dialog(), wxID_CANCEL);
            return true;
        }});
        EXPECT_EQ(controller.CSRecord(baseline.string(), cancelled.string()), -1);
        EXPECT_TRUE(script.finished());
    }
    EXPECT_FALSE(fs::exists(cancelled));
}

}  // namespace
