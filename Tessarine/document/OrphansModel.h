#pragma once

// The manage-orphans dialog without its window: the orphans still shown and the adopted
// ones, moved between the two lists by selection or all at once. The adopted list opens with
// the ignore entries that are still orphans, in the ignore list's order, and keeps the order
// in which files are added; OK is possible once something was moved.

#include <set>
#include <string>
#include <vector>

class COrphansModel {
public:
    COrphansModel(std::vector<std::string> displayed, const std::vector<std::string>& allOrphans,
                  const std::vector<std::string>& ignoreList);

    const std::vector<std::string>& Displayed() const { return m_displayed; }
    const std::vector<std::string>& Adopted() const { return m_adopted; }
    // The rows (indices of the list) move to the end of the other list, top to bottom.
    void Adopt(const std::set<std::size_t>& rows);
    void GiveBack(const std::set<std::size_t>& rows);
    void AdoptAll();
    void GiveBackAll();
    bool CanConfirm() const { return m_moved; }

private:
    static void Move(std::vector<std::string>& from, std::vector<std::string>& to, const std::set<std::size_t>& rows);

    std::vector<std::string> m_displayed;
    std::vector<std::string> m_adopted;
    bool m_moved = false;
};
