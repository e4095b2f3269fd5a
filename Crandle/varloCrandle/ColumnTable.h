#pragma once

// The engine process's report column table: one ColumnInfoArray per process, shared by
// every engine object, so that two clients of one engine process see each other's custom
// fields and column selection. The bus threads reach it one at a time through access().
//
// The report fields put the built-in columns in once per process (fill_once) before the
// table is first used; the custom fields add, replace and store the custom columns.

#include "ColumnInfoArray.h"

#include <functional>
#include <mutex>

class CColumnTable {
public:
    // The table with its lock held for as long as the object lives.
    class Access {
    public:
        explicit Access(CColumnTable& owner) : m_lock(owner.m_lock), m_table(owner.m_table) {}
        ColumnInfoArray* operator->() const { return &m_table; }
        ColumnInfoArray& operator*() const { return m_table; }

    private:
        std::unique_lock<std::mutex> m_lock;
        ColumnInfoArray& m_table;
    };

    Access access() { return Access(*this); }
    // Runs fill on the table, under its lock, the first time any caller asks; later calls
    // do nothing.
    void fill_once(const std::function<void(ColumnInfoArray&)>& fill);

private:
    std::mutex m_lock;
    ColumnInfoArray m_table;
    bool m_filled = false;
};

// The table of this process.
CColumnTable& ReportColumnTable();
