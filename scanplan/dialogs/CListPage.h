#pragma once

// The window of a list page ("Exclude", "Extensions", "Servers", "Aliases", "Session IDs",
// "Realms"): entry fields above "&Add", the list box, "Remo&ve" and "He&lp". The page's logic
// does the work; this window binds the fields to the logic's texts and shows its lines.

#include "ScanplanWxPage.h"

#include <functional>
#include <string>
#include <vector>

class wxListBox;
class wxTextCtrl;

struct SListPageField {
    const char* label;
    int id;
    std::string* value;  // the logic's text
    long style = 0;
    int width = 260;
};

struct SListPageSpec {
    std::vector<SListPageField> fields;
    int listId = 0;
    std::function<std::vector<std::string>()> lines;
    std::function<bool()> add;
    std::function<bool(int line)> remove;
    // "&Browse..." beside the first field, with the folder browser's title ("Aliases").
    const char* browseTitle = nullptr;
    int browseId = 0;
};

class CListPage : public CScanplanWxPage {
public:
    CListPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host, SListPageSpec spec);

protected:
    void FillControls() override;
    void TakeControls() override;

private:
    void OnAdd();
    void OnRemove();
    void OnBrowse();

    SListPageSpec m_spec;
    std::vector<wxTextCtrl*> m_fields;
    wxListBox* m_list = nullptr;
};
