#pragma once

// The page-rule editor without its window: the page rules of the scan parameters, the
// compound rules built of them with AND and OR, and the expression being built. Compound
// rules the editor cannot read whole (a missing field, a type that is no number, an operator
// other than AND or OR) are listed as unreadable and written back exactly as they came, as is
// every compound rule the user did not save again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PageRule {
    std::string name;
    std::uint32_t type = 0;
    std::string value;
    std::string applyTo;  // empty for a site-wide rule

    static constexpr std::uint32_t kSiteWide = 0x4000;
    bool operator==(const PageRule&) const = default;
};

class CAssertionEditorModel {
public:
    enum Operator : int { kAnd = 0, kOr = 1 };
    // One line of an expression: a rule (index into Rules()) or an operator.
    struct Element {
        bool isOperator = false;
        int op = kAnd;
        std::size_t rule = 0;
        bool operator==(const Element&) const = default;
    };
    struct Compound {
        std::string name;
        std::vector<Element> elements;
        bool readable = true;
        // The record as read (behind its CR FF), written back while the rule is not saved anew.
        std::optional<std::string> stored;
    };
    enum class SaveResult {
        kSaved,
        kNothingToSave,
        kNameRequired,
        kNameRefused,       // CR, FF or NUL in the name: it would split the records
        kBadAlternation,    // see BadLine()
        kAskReplace,        // a rule of that name exists: Save(true) replaces it
        kDuplicate,         // the same expression exists under DuplicateName()
    };

    CAssertionEditorModel(std::string_view pageRuleText, std::string_view compoundText);

    const std::vector<PageRule>& Rules() const { return m_rules; }
    const std::vector<Compound>& Compounds() const { return m_compounds; }
    // The rules not used in the expression, in list order (indices into Rules()).
    const std::vector<std::size_t>& Available() const { return m_available; }
    const std::vector<Element>& Expression() const { return m_expression; }
    // One line's text: the rule's name, "AND" or "OR".
    std::string LineText(const Element& element) const;
    // A compound rule's text for its list ("(unreadable)" after the name of one).
    std::string CompoundLabel(std::size_t index) const;
    std::string name;

    // Add: the available rule at row moves to the end of the expression; or an operator.
    void AddRule(std::size_t availableRow);
    void AddOperator(int op);
    // Remove: the line goes; a rule returns to the available rules.
    void Remove(std::size_t line);
    // Up and down keep the line's element; false at the edge.
    bool MoveUp(std::size_t line);
    bool MoveDown(std::size_t line);
    void Clear();
    // Edit: the compound rule becomes the expression (false for an unreadable one).
    bool Edit(std::size_t compound);
    SaveResult Save(bool replaceConfirmed = false);
    std::size_t BadLine() const { return m_badLine; }
    const std::string& DuplicateName() const { return m_duplicateName; }
    void Delete(std::size_t compound);

    // The compound page-rule text of the parameters after OK.
    std::string CompoundText() const;

private:
    std::size_t KeepRule(const PageRule& rule, bool atHead);
    void ReadCompound(std::string_view record);
    void RefillAvailable();

    std::vector<PageRule> m_rules;     // in the order read; elements refer to them by index
    std::vector<std::size_t> m_order;  // the list's order: a rule read later comes first
    std::vector<Compound> m_compounds;
    std::vector<std::size_t> m_available;
    std::vector<Element> m_expression;
    std::size_t m_badLine = 0;
    std::string m_duplicateName;
};
