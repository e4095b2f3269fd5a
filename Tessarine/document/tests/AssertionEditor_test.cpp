// The page-rule editor's model: rules read from the parameters' texts, compound rules built,
// checked, replaced and deleted; entries it cannot read and entries not saved again go back
// byte for byte. The document's command writes the result into the scan parameters.

#include "AssertionEditorModel.h"
#include "ScanUi.h"

namespace {

using namespace doctest;

// "\r\f" and the fields, each followed by "\f".
std::string Record(std::initializer_list<std::string> fields)
{
    // Record({"A", "1"}) gives "\r\fA\f1\f": the last field is closed by a separator too, so
    // records can be joined by plain concatenation.
    std::string text = "\r\f";
    for (const std::string& field : fields)
        text += field + "\f";
    return text;
}

const std::string kPageRules = Record({"Title", "1", "<title>", "http://a/"}) +
                               Record({"NoApplet", "16640", "applet"}) +  // site-wide: no apply_to
                               Record({"Title", "1", "<title>", "http://a/"}) +  // the same rule again
                               Record({"Broken", "x1", "v", "p"});                // no type: left out

TEST(AssertionEditorModel, RulesAreReadOnceNewestFirstAndCompoundMembersJoinThem)
{
    const std::string compound =
        Record({"Both", "Title", "1", "<title>", "http://a/", "and", "Footer", "2", "(c)", "http://a/"});
    CAssertionEditorModel model(kPageRules, compound);
    // Title appears three times, twice in the page rules and once in the compound, but counts
    // once. NoApplet and the compound's Footer make three; Broken is dropped for its unreadable
    // type.
    ASSERT_EQ(model.Rules().size(), 3u);
    std::vector<std::string> names;
    for (const std::size_t rule : model.Available())
        names.push_back(model.Rules()[rule].name);
    EXPECT_EQ(names, (std::vector<std::string>{"Footer", "NoApplet", "Title"}));
    EXPECT_EQ(model.Rules()[1].applyTo, "");
    ASSERT_EQ(model.Compounds().size(), 1u);
    EXPECT_TRUE(model.Compounds()[0].readable);
    ASSERT_EQ(model.Compounds()[0].elements.size(), 3u);
    // The operator was stored as "and"; it is recognised in lower case and shown in capitals.
    EXPECT_EQ(model.LineText(model.Compounds()[0].elements[1]), "AND");
}

TEST(AssertionEditorModel, ACompoundRuleIsBuiltCheckedAndSaved)
{
    CAssertionEditorModel model(kPageRules, "");
    // Available: NoApplet, Title.
    model.AddRule(1);
    // AddRule takes a position in Available, not in Rules. Title has now left that list, so
    // position 0 is NoApplet from here on and the expression is Title, OR.
    model.AddOperator(CAssertionEditorModel::kOr);
    // The expression is incomplete as well, yet the missing name is reported: the name is checked
    // first.
    EXPECT_EQ(model.Save(), CAssertionEditorModel::SaveResult::kNameRequired);
    // "\f" separates the fields of a record, so a name containing it would be read back as two
    // fields.
    model.name = "Bad\fname";
    EXPECT_EQ(model.Save(), CAssertionEditorModel::SaveResult::kNameRefused);
    model.name = "Either";
    EXPECT_EQ(model.Save(), CAssertionEditorModel::SaveResult::kBadAlternation);
    EXPECT_EQ(model.BadLine(), 1u);
    model.AddRule(0);
    EXPECT_TRUE(model.MoveUp(2));
    EXPECT_EQ(model.Save(), CAssertionEditorModel::SaveResult::kBadAlternation);
    EXPECT_EQ(model.BadLine(), 1u);
    EXPECT_TRUE(model.MoveDown(1));
    EXPECT_FALSE(model.MoveDown(2));
    EXPECT_FALSE(model.MoveUp(0));
    ASSERT_EQ(model.Save(), CAssertionEditorModel::SaveResult::kSaved);
    // Saving empties the expression and gives its two rules back to Available, ready for the next
    // compound.
    EXPECT_TRUE(model.Expression().empty());
    EXPECT_EQ(model.Available().size(), 2u);
    // A rule takes four fields inside a compound, so NoApplet, which has no apply_to, ends with an
    // empty one.
    EXPECT_EQ(model.CompoundText(),
              Record({"Either", "Title", "1", "<title>", "http://a/", "OR", "NoApplet", "16640", "applet", ""}));

    // The same expression under another name is refused; the same name is asked about.
    model.AddRule(1);
    model.AddOperator(CAssertionEditorModel::kOr);
    model.AddRule(0);
    model.name = "Other";
    EXPECT_EQ(model.Save(), CAssertionEditorModel::SaveResult::kDuplicate);
    EXPECT_EQ(model.DuplicateName(), "Either");
    // Step by step: Title, OR, NoApplet loses the OR, gains an AND at the end, then loses that AND
    // and Title. NoApplet alone remains in the expression and Title is available again.
    model.Remove(1);
    model.AddOperator(CAssertionEditorModel::kAnd);
    EXPECT_EQ(model.LineText(model.Expression().back()), "AND");
    model.Remove(2);
    model.Remove(0);
    EXPECT_EQ(model.Available().size(), 1u);
    model.name = "Either";
    // A different expression under a name already in use is not stored until Save(true) confirms
    // it; the new one then replaces the old instead of standing beside it.
    EXPECT_EQ(model.Save(), CAssertionEditorModel::SaveResult::kAskReplace);
    EXPECT_EQ(model.Save(true), CAssertionEditorModel::SaveResult::kSaved);
    EXPECT_EQ(model.CompoundText(), Record({"Either", "NoApplet", "16640", "applet", ""}));
    model.Delete(0);
    EXPECT_EQ(model.CompoundText(), "");
}

TEST(AssertionEditorModel, EntriesNotSavedAgainComeBackByteForByte)
{
    // XOR is not an operator the model knows, so this entry has all its fields and still cannot be
    // read.
    const std::string unknownOperator =
        Record({"Odd", "Title", "1", "<title>", "http://a/", "XOR", "NoApplet", "16640", "applet", ""});
    // The rule breaks off after its type, without value and apply_to.
    const std::string cutShort = Record({"Short", "Title", "1"});
    const std::string lowerCase =
        Record({"Lower", "Title", "1", "<title>", "http://a/", "or", "NoApplet", "16640", "applet", "ignored"});
    const std::string stored = unknownOperator + cutShort + lowerCase;
    CAssertionEditorModel model(kPageRules, stored);
    ASSERT_EQ(model.Compounds().size(), 3u);
    EXPECT_EQ(model.CompoundLabel(0), "Odd (unreadable)");
    EXPECT_EQ(model.CompoundLabel(1), "Short (unreadable)");
    EXPECT_EQ(model.CompoundLabel(2), "Lower");
    EXPECT_FALSE(model.Edit(0));
    // The readable entry also keeps its lower-case "or" here, because the stored bytes are reused
    // as long as the entry is not saved again.
    EXPECT_EQ(model.CompoundText(), stored);

    // Edit takes the compound's own rules out of the list, not others of a similar name.
    CAssertionEditorModel similar(Record({"Title", "1", "other", "http://a/"}) + kPageRules, lowerCase);
    ASSERT_TRUE(similar.Edit(0));
    EXPECT_EQ(similar.name, "Lower");
    std::vector<PageRule> left;
    for (const std::size_t rule : similar.Available())
        left.push_back(similar.Rules()[rule]);
    // Of the three rules, Edit takes NoApplet and the Title whose value is "<title>". The Title
    // with the value "other" stays, which shows that the name alone does not decide the match.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].value, "other");
    // Saved again, it is written anew; the others stay as they came.
    ASSERT_EQ(similar.Save(true), CAssertionEditorModel::SaveResult::kSaved);
    // Writing the entry anew turns "or" into "OR" and replaces the field "ignored" with an empty
    // one, as NoApplet has no apply_to.
    EXPECT_EQ(similar.CompoundText(),
              Record({"Lower", "Title", "1", "<title>", "http://a/", "OR", "NoApplet", "16640", "applet", ""}));
}

class PageRuleUi : public ScanUi {
public:
    bool RunAssertionEditor(CAssertionEditorModel& dialog) override { return script(dialog); }
    // Plays the user in the dialog: it edits the model, and its result stands for OK (true) or
    // Cancel (false). Each part of the test sets its own before calling OnEditVettics.
    std::function<bool(CAssertionEditorModel&)> script;
};

class PageRuleCommand : public DocumentOnPrivateBus<PageRuleUi> {};

TEST_F(PageRuleCommand, OkPutsTheCompoundRulesIntoTheParameters)
{
    // Ends after an unknown operator and so cannot be read; it has to survive both runs of the
    // dialog unchanged.
    const std::string malformed = Record({"Odd", "Title", "1", "<title>", "http://a/", "XOR"});
    doc.GetScanParameters().start_URI = "http://127.0.0.1/";
    doc.GetScanParameters().page_rules = kPageRules;
    doc.GetScanParameters().compound_page_rules = malformed;
    EXPECT_TRUE(doc.OnUpdateVetticCommands());
    ui.script = [](CAssertionEditorModel& dialog) {
        dialog.AddRule(0);
        dialog.name = "One";
        EXPECT_EQ(dialog.Save(), CAssertionEditorModel::SaveResult::kSaved);
        // The rule was saved in the model, but the dialog is cancelled, so neither the parameters
        // nor the modified flag may change.
        return false;
    };
    doc.OnEditVettics();
    EXPECT_EQ(doc.GetScanParameters().compound_page_rules, malformed);
    EXPECT_FALSE(doc.IsModified());

    ui.script = [](CAssertionEditorModel& dialog) {
        dialog.AddRule(0);
        dialog.name = "One";
        EXPECT_EQ(dialog.Save(), CAssertionEditorModel::SaveResult::kSaved);
        return true;
    };
    doc.OnEditVettics();
    // The unreadable entry keeps its place and its bytes, and the new rule follows it. Position 0
    // was NoApplet, as the list runs newest first.
    EXPECT_EQ(doc.GetScanParameters().compound_page_rules,
              malformed + Record({"One", "NoApplet", "16640", "applet", ""}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ui.hints.back(), kHintReloadFromDocument);
}

}  // namespace
