/*
 * Serves preset columns and rows through the reporter interface, so that table code can be tested
 * without a crawled site. The constructor stores the data, Fields reports the columns, and
 * repeated EnumNext calls hand out the rows in small batches. EnumNext and EnumReset share one
 * read position, which only EnumReset moves back. Fields and NumberOfItemsInReport do not depend
 * on that position and may be called at any time.
 */
#pragma once

// A reporter whose selected report is a fixed set of columns and rows: what a report table
// reads (Fields, EnumNext) answers from them; everything else is not implemented. The
// tables are also checked against the real reporter of a crawled site by the writer's tests.

#include "VaReporterLib.h"

#include <algorithm>
#include <string>
#include <vector>

class CFixedReportRows final : public RefCounted<IReporter> {
public:
    // In the tables under test, alignment 1 is right, 2 is center, and 0 or an unknown value such
    // as 7 is left. A required value of 1 adds an asterisk to the header caption.
    struct Column {
        std::string title;
        std::int32_t alignment = 0;
        std::int32_t required = 0;
    };

    // Row widths are not compared with the number of columns, so a test may pass rows that have
    // more cells than there are columns.
    CFixedReportRows(std::vector<Column> columns, std::vector<std::vector<std::string>> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows))
    {
    }

    // A test may change this between calls. It affects Fields alone: with a failure code here the
    // rows can still be read, which lets a test combine missing columns with existing rows.
    HRESULT fieldsResult = S_OK;
    // Rows handed out per EnumNext call at most.
    int batchLimit = 2;

    HRESULT Fields(std::vector<std::string>& titles, std::vector<std::int32_t>& aligns,
                   std::vector<std::int32_t>& required) override
    {
        // Returns before anything is appended, so the caller's vectors stay as they were.
        if (FAILED(fieldsResult))
            return fieldsResult;
        // Appends without clearing, unlike EnumNext, so the three vectors should arrive empty;
        // they grow in step and share their indexes.
        for (const Column& column : m_columns) {
            titles.push_back(column.title);
            aligns.push_back(column.alignment);
            required.push_back(column.required);
        }
        return S_OK;
    }
    HRESULT EnumReset() override
    {
        // Without this rewind, a second reading after the last row would get no rows at all.
        m_next = 0;
        return S_OK;
    }
    HRESULT EnumNext(int maxRows, std::vector<ReporterRow>& rows) override
    {
        // Cleared first, so the caller sees this batch only, and an empty vector once the rows are
        // used up.
        rows.clear();
        // With 3 rows, maxRows 10 and a limit of 2, successive calls give 2, 1 and 0 rows. The
        // subtraction cannot wrap, because m_next never passes the number of rows.
        const std::size_t count = std::min<std::size_t>({static_cast<std::size_t>(maxRows),
                                                         static_cast<std::size_t>(batchLimit), m_rows.size() - m_next});
        for (std::size_t i = 0; i < count; ++i)
            rows.push_back({m_rows[m_next++], 0, 0});
        // S_FALSE is a success code, so FAILED does not notice the end; a reading loop has to test
        // for S_FALSE or for an empty batch. A short last batch still returns S_OK, and the end
        // shows only on the call after it.
        return rows.empty() ? S_FALSE : S_OK;
    }
    HRESULT NumberOfItemsInReport(int& count) override
    {
        // The total, not what is left to read.
        count = static_cast<int>(m_rows.size());
        return S_OK;
    }

    // This and the overrides below fail without writing their output arguments, so table code that
    // begins to rely on one of them gets an error instead of made-up data.
    HRESULT SelectReport(int) override { return E_NOTIMPL; }
    HRESULT SetScanningObject(IScanningObject*) override { return E_NOTIMPL; }
    HRESULT CustomizeReport() override { return E_NOTIMPL; }
    HRESULT ReleaseScanningObject() override { return E_NOTIMPL; }
    HRESULT get_Title(std::string&) override { return E_NOTIMPL; }
    HRESULT MoveColumn(int, int) override { return E_NOTIMPL; }
    HRESULT DeleteColumn(int) override { return E_NOTIMPL; }
    HRESULT AddColumn(int) override { return E_NOTIMPL; }
    HRESULT GetColumnIDFromPos(int, int&) override { return E_NOTIMPL; }
    HRESULT ResetFields() override { return E_NOTIMPL; }
    HRESULT IsFieldRequired(int, int&) override { return E_NOTIMPL; }
    HRESULT IsFieldSelected(int, int&) override { return E_NOTIMPL; }
    HRESULT IsFieldHidden(int, int&) override { return E_NOTIMPL; }
    HRESULT get_ReportType(int&) override { return E_NOTIMPL; }
    HRESULT ManageCustomReports() override { return E_NOTIMPL; }
    HRESULT GenerateHTMLReports(int, const std::string&, std::string&) override { return E_NOTIMPL; }
    HRESULT DoSiteComparison(IScanningObject*, IScanningObject*, std::vector<std::uint8_t>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT CanReport(int, int&) override { return E_NOTIMPL; }
    HRESULT DoSentinelReport(const std::string&, const std::string&, const std::string&, std::int32_t&) override
    {
        return E_NOTIMPL;
    }
    HRESULT SortAndFilter(int, int, const std::string&, std::int32_t) override { return E_NOTIMPL; }
    HRESULT SelectReport2(int, int, int, const std::string&, std::int32_t) override { return E_NOTIMPL; }
    HRESULT DumpReportDataToXML(const std::string&, int, const std::string&) override { return E_NOTIMPL; }
    HRESULT SetColumnsForDBTables() override { return E_NOTIMPL; }
    HRESULT GetListFromNextNode(int, std::vector<std::string>&) override { return E_NOTIMPL; }
    HRESULT EnumResetList() override { return E_NOTIMPL; }
    HRESULT GetAnchoredListFromNextNode(int, std::vector<std::string>&, std::vector<std::string>&,
                                        std::vector<std::string>&, std::vector<std::string>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetMetaDataListFromNextNode(std::vector<std::string>&, std::vector<std::string>&) override
    {
        return E_NOTIMPL;
    }
    HRESULT EnumResetTo(std::int32_t) override { return E_NOTIMPL; }
    HRESULT DumpSitePropertiesToXML(const std::string&, const std::string&) override { return E_NOTIMPL; }
    HRESULT SearchReport(const std::string&, std::int32_t&) override { return E_NOTIMPL; }
    HRESULT GetColumns(std::string&) override { return E_NOTIMPL; }
    HRESULT DumpReportDataToXMLBuffer(std::string&, int) override { return E_NOTIMPL; }
    HRESULT DumpSitePropertiesToXMLBuffer(std::string&) override { return E_NOTIMPL; }

private:
    std::vector<Column> m_columns;
    std::vector<std::vector<std::string>> m_rows;
    // Index of the next row to hand out, from 0 up to the number of rows, where reading has ended.
    std::size_t m_next = 0;
};
