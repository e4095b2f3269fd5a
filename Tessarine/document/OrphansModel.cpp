/*
 * Keeps two lists of file names and moves entries between them. Each move appends to one list and
 * removes from the other, then marks the model as moved, which is what allows the dialog to be
 * confirmed.
 */
#include "OrphansModel.h"

#include <algorithm>

COrphansModel::COrphansModel(std::vector<std::string> displayed, const std::vector<std::string>& allOrphans,
                             const std::vector<std::string>& ignoreList)
    : m_displayed(std::move(displayed))
{
    // The displayed list is taken as given, so an adopted entry that the caller leaves in it would
    // stand in both lists.
    for (const std::string& entry : ignoreList) {
        if (std::find(allOrphans.begin(), allOrphans.end(), entry) != allOrphans.end())
            m_adopted.push_back(entry);
    }
}

void COrphansModel::Move(std::vector<std::string>& from, std::vector<std::string>& to,
                         const std::set<std::size_t>& rows)
{
    // A std::set iterates in ascending order, so rows picked as 2 then 0 are still appended as 0,
    // 2. Indices past the end are skipped.
    for (const std::size_t row : rows) {
        if (row < from.size())
            to.push_back(from[row]);
    }
    // Erasing runs from the highest row down because each erase shifts the rows after it: removing
    // 0 first would turn old row 2 into row 1.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (*row < from.size())
            from.erase(from.begin() + static_cast<std::ptrdiff_t>(*row));
    }
}

void COrphansModel::Adopt(const std::set<std::size_t>& rows)
{
    Move(m_displayed, m_adopted, rows);
    m_moved = true;
}

void COrphansModel::GiveBack(const std::set<std::size_t>& rows)
{
    Move(m_adopted, m_displayed, rows);
    m_moved = true;
}

void COrphansModel::AdoptAll()
{
    m_adopted.insert(m_adopted.end(), m_displayed.begin(), m_displayed.end());
    m_displayed.clear();
    m_moved = true;
}

void COrphansModel::GiveBackAll()
{
    m_displayed.insert(m_displayed.end(), m_adopted.begin(), m_adopted.end());
    m_adopted.clear();
    m_moved = true;
}
