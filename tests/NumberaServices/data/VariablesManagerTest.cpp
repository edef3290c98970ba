/*
 * Exercises NKVariablesManager over a core NCVariableList: defaults, loading and saving plists,
 * adding, renaming, moving and deleting, and the notifications these post. The fixture routes
 * every post through its own NotificationCenter into a string log, so each test compares exact
 * post sequences. Further tests cover the list's delegate link back to its manager and how values
 * are converted between the user's locale and the locale-free form kept in files.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NCBuiltins.h"
#include "NKNotifications.h"
#include "NKVariablesManager.h"
#include "NSLocalizedString.h"
#include "ServicesTestSupport.h"

namespace {

// Saving needs this version information. SaveWithoutVersionInformationWritesNothing shows that
// std::nullopt makes the save fail.
const NKVersionInfo kVersionInfo = {
    {u"CreatorVersion", u"1.0"}, {u"CreatorID", u"test"}, {u"CreatorBuild", u"7"}};

// Names come back in the manager's order. A variable without a name shows up as an empty string.
std::vector<std::u16string> namesOf(const NKVariablesManager& manager) {
    std::vector<std::u16string> names;
    for (const auto& variable : manager.variables())
        names.push_back(variable->name().value_or(u""));
    return names;
}

// A Variables.plist written by hand, one entry per name.
std::string variablesFile(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Every entry is written as enabled with type 0. Names and values are pasted in unescaped, so
    // they must not contain XML markup.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>NKVariables</key><array>";
    for (const auto& [name, value] : entries)
        text += "<dict><key>name</key><string>" + name + "</string><key>value</key><string>" +
                value +
                "</string><key>enabled</key><true/><key>type</key><integer>0</integer></dict>";
    return text + "</array></dict></plist>";
}

// Each test builds its own fixture, so the notification log starts empty every time.
struct ManagerFixture {
    NotificationCenter center;
    std::vector<std::string> posted;
    // Members are built in declaration order and destroyed in reverse, so the center and the log
    // exist before the manager is made and outlast it when it is destroyed.
    std::shared_ptr<NKVariablesManager> manager = std::make_shared<NKVariablesManager>(
        NCBuiltins::variables(), NCUnitCollection::create(), &center);
    ManagerFixture() {
        // Each post is logged as its name, plus ":" and the variable's name when the object is a
        // variable, for example "NKVariableWasAdded:rate". Posts without a variable log the bare
        // name.
        center.addObserver("", nullptr, nullptr, [this](const NSNotification& n) {
            auto variable = n.objectAs<std::shared_ptr<NCVariable>>();
            posted.push_back(n.name +
                             (variable ? ":" + NKUTF8(variable->name().value_or(u"")) : ""));
        });
    }
};

// loadDefaults fills in k, M and G silently, even though the manager otherwise posts
// notifications.
TEST(VariablesManager, DefaultsAreKMAndGWithoutNotifications) {
    ManagerFixture f;
    f.manager->loadDefaults();
    EXPECT_EQ(namesOf(*f.manager), (std::vector<std::u16string>{u"k", u"M", u"G"}));
    const std::u16string values[] = {u"1000", u"1000000", u"1000000000"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.manager->variables()[i]->delocalizedValue(), values[i]);
        EXPECT_EQ(f.manager->variables()[i]->type(), 0);
        EXPECT_TRUE(f.manager->variables()[i]->enabled());
    }
    EXPECT_TRUE(f.posted.empty());
    EXPECT_TRUE(f.manager->postsNotifications());
    // The core list that the evaluator reads has them too.
    EXPECT_NE(f.manager->variableList()->variableWithName(u"M", false, false), nullptr);
}

TEST(VariablesManager, DuplicateStoredNamesKeepTheFirst) {
    struct Row {
        std::vector<std::pair<std::string, std::string>> stored;
        std::vector<std::u16string> expectedNames;
        std::vector<std::u16string> expectedValues;
        size_t expectedWarnings;
    };
    // The first stored value of each name wins, and each later repeat logs one warning. In the
    // second row, "a" and "b" each repeat once, so there are 2 warnings and the values are 1, 2
    // and 5.
    const Row rows[] = {
        {{{"rate", "5"}, {"rate", "6"}}, {u"rate"}, {u"5"}, 1},
        {{{"a", "1"}, {"b", "2"}, {"a", "3"}, {"b", "4"}, {"c", "5"}},
         {u"a", u"b", u"c"},
         {u"1", u"2", u"5"},
         2},
        {{{"x", "1"}, {"y", "2"}}, {u"x", u"y"}, {u"1", u"2"}, 0},
        {{}, {}, {}, 0},
    };
    for (const auto& row : rows) {
        ManagerFixture f;
        CapturedLog log;
        TemporaryFolder folder;
        folder.write("Variables.plist", variablesFile(row.stored));
        EXPECT_TRUE(f.manager->loadFromPath(folder.file("Variables.plist")));
        EXPECT_EQ(namesOf(*f.manager), row.expectedNames);
        std::vector<std::u16string> values;
        for (const auto& variable : f.manager->variables())
            values.push_back(variable->delocalizedValue().value_or(u""));
        EXPECT_EQ(values, row.expectedValues);
        size_t warnings = 0;
        // A warning is recognised by its prefix and suffix, with the log text's own spelling of
        // "exits".
        for (const auto& line : log.lines())
            if (line.rfind("Trying to add variable ", 0) == 0 &&
                line.find(" when it already exits") != std::string::npos)
                ++warnings;
        EXPECT_EQ(warnings, row.expectedWarnings);
        EXPECT_TRUE(f.posted.empty()) << "loading posts nothing";
    }
}

// A file of many variables loads each of them, in order, into both lists.
TEST(VariablesManager, ALargeFileLoadsEveryVariableInOrder) {
    std::vector<std::pair<std::string, std::string>> stored;
    // 20000 distinct names plus one repeat of v7, which must be dropped, so exactly 20000
    // variables remain.
    for (int i = 0; i < 20000; ++i) stored.emplace_back("v" + std::to_string(i), std::to_string(i));
    stored.emplace_back("v7", "again");
    TemporaryFolder folder;
    folder.write("Variables.plist", variablesFile(stored));
    auto list = std::make_shared<NCVariableList>();
    auto manager = std::make_shared<NKVariablesManager>(list, NCUnitCollection::create());
    CapturedLog log;
    ASSERT_TRUE(manager->loadFromPath(folder.file("Variables.plist")));
    const auto variables = manager->variables();
    ASSERT_EQ(variables.size(), 20000u);
    // The manager and the core list hold the same shared pointers in the same order.
    EXPECT_EQ(list->variables(), variables);
    // Sampling every 1999th index checks 11 positions, from 0 up to 19990.
    for (size_t i = 0; i < variables.size(); i += 1999) {
        const std::u16string name = NKUTF16("v" + std::to_string(i));
        EXPECT_EQ(variables[i]->name(), name);
        EXPECT_EQ(list->variableWithName(name, false, false), variables[i]);
    }
    // v7 keeps its first value, "7", not "again".
    EXPECT_EQ(variables[7]->delocalizedValue(), u"7");
    EXPECT_TRUE(log.contains("Trying to add variable v7 when it already exits"));
}

TEST(VariablesManager, AddingAnExistingNameIsRefused) {
    ManagerFixture f;
    CapturedLog log;
    f.manager->loadDefaults();
    // addVariable refuses a taken name, returns false and logs a warning, and posts nothing.
    EXPECT_FALSE(f.manager->addVariable(NCVariable::variableWithName(u"k", u"5", 0, nullptr)));
    EXPECT_TRUE(log.contains(
        "Warning: Trying to add a new variable named k when one already exists under that name"));
    EXPECT_TRUE(f.manager->addVariable(NCVariable::variableWithName(u"rate", u"5", 0, nullptr)));
    // addVariableNamed creates a variable with value "1.0". A second call with the same name does
    // nothing, silently.
    f.manager->addVariableNamed(u"fresh");
    f.manager->addVariableNamed(u"fresh");  // already there: nothing
    EXPECT_EQ(namesOf(*f.manager),
              (std::vector<std::u16string>{u"k", u"M", u"G", u"rate", u"fresh"}));
    EXPECT_EQ(f.manager->variableNamed(u"fresh")->delocalizedValue(), u"1.0");
    // Only the two successful additions post, in the order they happened.
    EXPECT_EQ(f.posted,
              (std::vector<std::string>{"NKVariableWasAdded:rate", "NKVariableWasAdded:fresh"}));
}

TEST(VariablesManager, Renaming) {
    struct Row {
        std::u16string from, to;
        bool ok;
        std::u16string description, suggestion;
    };
    // Renaming to the variable's own name counts as taken. An empty name or one containing a space
    // is invalid. Only "kilo" succeeds.
    const Row rows[] = {
        {u"k", u"k", false, u"There is already a variable named 'k'.",
         u"Please give the variable a different name and try again."},
        {u"k", u"M", false, u"There is already a variable named 'M'.",
         u"Please give the variable a different name and try again."},
        {u"k", u"", false, u"Invalid name", u"Try renaming the variable to something else."},
        {u"k", u"two words", false, u"Invalid name",
         u"Try renaming the variable to something else."},
        {u"k", u"kilo", true, u"", u""},
    };
    for (const auto& row : rows) {
        ManagerFixture f;
        f.manager->loadDefaults();
        auto variable = f.manager->variableNamed(row.from);
        NSError error;
        // On success the error is left untouched, so its description and suggestion stay empty.
        EXPECT_EQ(f.manager->renameVariable(variable, row.to, &error), row.ok) << NKUTF8(row.to);
        EXPECT_EQ(error.localizedDescription, row.description);
        EXPECT_EQ(error.localizedRecoverySuggestion, row.suggestion);
        if (row.ok) {
            EXPECT_EQ(variable->name(), row.to);
            EXPECT_EQ(f.posted,
                      (std::vector<std::string>{"NKVariableWasModified:" + NKUTF8(row.to)}));
        } else {
            // Every refusal uses NSCocoaErrorDomain with code 2048, keeps the old name and posts
            // nothing.
            EXPECT_EQ(error.domain, NSCocoaErrorDomain);
            EXPECT_EQ(error.code, 2048);
            EXPECT_EQ(variable->name(), row.from);
            EXPECT_TRUE(f.posted.empty());
        }
    }
}

// Edits made on the variables themselves (the variables panel's) are announced like the
// manager's own, once each, so that they are saved.
TEST(VariablesManager, VariablesEditedDirectlyAreAnnounced) {
    struct Row {
        const char* what;
        std::function<void(NCVariable&)> edit;
        std::vector<std::string> posted;
    };
    // Each real edit posts exactly one Modified. A rename posts under the new name. Setting the
    // current value or the current enabled state posts nothing.
    const Row rows[] = {
        {"disable", [](NCVariable& v) { v.setEnabled(false); }, {"NKVariableWasModified:k"}},
        {"value", [](NCVariable& v) { v.setValue(u"5"); }, {"NKVariableWasModified:k"}},
        {"alias", [](NCVariable& v) { v.addAlias(u"kilo"); }, {"NKVariableWasModified:k"}},
        {"rename", [](NCVariable& v) { v.changeName(u"kilo"); }, {"NKVariableWasModified:kilo"}},
        {"same value", [](NCVariable& v) { v.setValue(u"1000"); }, {}},
        {"still enabled", [](NCVariable& v) { v.setEnabled(true); }, {}},
    };
    for (const auto& row : rows) {
        ManagerFixture f;
        f.manager->loadDefaults();
        auto variable = f.manager->variableNamed(u"k");
        variable->value();  // the shown text, as the panel reads it before an edit
        row.edit(*variable);
        EXPECT_EQ(f.posted, row.posted) << row.what;
    }
}

TEST(VariablesManager, VariablesPutStraightIntoTheCoreListAreAnnounced) {
    ManagerFixture f;
    // As the stocks manager adds its variables: into the core list, not through the manager.
    auto apple = NCVariable::variableWithName(u"apple", u"100", 0, nullptr);
    // The core list has the manager as its delegate, so an edit to a variable added straight into
    // the list still reaches the manager and posts Modified.
    f.manager->variableList()->addVariable(apple);
    apple->setValue(u"120");
    EXPECT_EQ(f.posted, (std::vector<std::string>{"NKVariableWasModified:apple"}));
}

// A list points back at at most one manager. Switching lists detaches the old list, and a
// destroyed manager clears the link only if it still holds it.
TEST(VariablesManager, TheCoreListNeverCallsAManagerGone) {
    NotificationCenter center;
    size_t posted = 0;
    center.addObserver(NKVariableWasModified, nullptr, nullptr,
                       [&](const NSNotification&) { ++posted; });
    auto first = NCBuiltins::variables();
    auto second = NCBuiltins::variables();
    auto x = NCVariable::variableWithName(u"x", u"1", 0, nullptr);
    auto y = NCVariable::variableWithName(u"y", u"1", 0, nullptr);
    first->addVariable(x);
    second->addVariable(y);
    {
        // A null unit collection is accepted here. The test only needs the variable lists.
        auto manager = std::make_shared<NKVariablesManager>(first, nullptr, &center);
        EXPECT_EQ(first->delegate(), manager.get());
        manager->setVariableList(second);
        EXPECT_EQ(first->delegate(), nullptr) << "the old list is left";
        EXPECT_EQ(second->delegate(), manager.get());
        // x is in the detached first list, so editing it posts nothing. Editing y in the attached
        // second list posts once.
        x->setValue(u"2");
        EXPECT_EQ(posted, 0u);
        y->setValue(u"2");
        EXPECT_EQ(posted, 1u);

        // A manager that took the list over keeps it when the earlier one goes.
        auto earlier = std::make_shared<NKVariablesManager>(first, nullptr, &center);
        auto successor = std::make_shared<NKVariablesManager>(first, nullptr, &center);
        earlier.reset();
        EXPECT_EQ(first->delegate(), successor.get());
    }
    // Leaving the scope destroys manager and successor, which clears both lists' links.
    EXPECT_EQ(first->delegate(), nullptr);
    EXPECT_EQ(second->delegate(), nullptr);
    // The lists outlive their managers: edits now reach no one.
    x->setEnabled(false);
    y->setValue(u"3");
    EXPECT_EQ(posted, 1u);
}

TEST(VariablesManager, Moving) {
    struct Row {
        uint64_t index;
        std::vector<std::u16string> expected;
    };
    // Any index at or past the last position moves k to the end, which is why 2, 3 and 7 all give
    // M, G, k. Index 0 leaves the order unchanged.
    const Row rows[] = {
        {2, {u"M", u"G", u"k"}}, {3, {u"M", u"G", u"k"}}, {7, {u"M", u"G", u"k"}},
        {1, {u"M", u"k", u"G"}}, {0, {u"k", u"M", u"G"}},
    };
    for (const auto& row : rows) {
        ManagerFixture f;
        f.manager->loadDefaults();
        f.manager->moveVariable(f.manager->variableNamed(u"k"), row.index);
        EXPECT_EQ(namesOf(*f.manager), row.expected) << row.index;
        // Every call posts Moved exactly once, even when the order does not change.
        EXPECT_EQ(f.posted, (std::vector<std::string>{"NKVariableWasMoved:k"}));
    }
}

TEST(VariablesManager, DeletingTakesItOutOfBothLists) {
    ManagerFixture f;
    f.manager->loadDefaults();
    f.manager->deleteVariable(f.manager->variableNamed(u"M"));
    EXPECT_EQ(namesOf(*f.manager), (std::vector<std::u16string>{u"k", u"G"}));
    EXPECT_EQ(f.manager->variableList()->variableWithName(u"M", false, false), nullptr);
    EXPECT_EQ(f.posted, (std::vector<std::string>{"NKVariableWasRemoved:M"}));
}

// A full round trip: description, identifier, the disabled state and type 1 must all survive a
// save and a load. The file also carries the version keys.
TEST(VariablesManager, SavedFileReadsBack) {
    ManagerFixture f;
    TemporaryFolder folder;
    f.manager->loadDefaults();
    auto rate = NCVariable::variableWithName(u"rate", u"0.075", 0, nullptr);
    rate->setInfoDescription(u"tax");
    rate->setIdentifier(u"id-1");
    rate->setEnabled(false);
    rate->setType(1);
    ASSERT_TRUE(f.manager->addVariable(rate));
    const std::string path = folder.file("Variables.plist");
    ASSERT_TRUE(f.manager->saveToPath(path, kVersionInfo));
    const std::string text = folder.read("Variables.plist");
    EXPECT_NE(text.find("<key>CreatorBuild</key>"), std::string::npos);
    EXPECT_NE(text.find("<string>0.075</string>"), std::string::npos);

    // g loads into a new fixture, so the defaults it shows come back from the file rather than
    // from loadDefaults.
    ManagerFixture g;
    ASSERT_TRUE(g.manager->loadFromPath(path));
    EXPECT_EQ(namesOf(*g.manager), (std::vector<std::u16string>{u"k", u"M", u"G", u"rate"}));
    auto back = g.manager->variableNamed(u"rate");
    EXPECT_EQ(back->delocalizedValue(), u"0.075");
    EXPECT_EQ(back->infoDescription(), u"tax");
    EXPECT_EQ(back->identifier(), u"id-1");
    EXPECT_FALSE(back->enabled());
    EXPECT_EQ(back->type(), 1);
}

TEST(VariablesManager, SaveWithoutVersionInformationWritesNothing) {
    ManagerFixture f;
    CapturedLog log;
    TemporaryFolder folder;
    f.manager->loadDefaults();
    // Both a missing version and an empty path fail before any file is written.
    EXPECT_FALSE(f.manager->saveToPath(folder.file("Variables.plist"), std::nullopt));
    EXPECT_FALSE(f.manager->saveToPath("", kVersionInfo));
    EXPECT_FALSE(folder.exists("Variables.plist"));
    EXPECT_TRUE(log.contains("Not saving variables without version information"));
    // A missing parent folder makes the write itself fail, which logs its own warning.
    EXPECT_FALSE(
        f.manager->saveToPath(folder.file("missing-folder/Variables.plist"), kVersionInfo));
    EXPECT_TRUE(log.contains("Warning: Could not save variables datasource to file"));
}

// A damaged file loads nothing and leaves the manager empty. An absent file also fails. The next
// save moves the damaged file aside to ".unreadable" unchanged, then writes a file that loads.
TEST(VariablesManager, UnreadableFileIsNotLoadedAndIsMovedAsideOnSave) {
    ManagerFixture f;
    TemporaryFolder folder;
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>NKVar";
    folder.write("Variables.plist", damaged);
    EXPECT_FALSE(f.manager->loadFromPath(folder.file("Variables.plist")));
    EXPECT_TRUE(f.manager->variables().empty());
    EXPECT_FALSE(f.manager->loadFromPath(folder.file("absent.plist")));
    f.manager->addVariableNamed(u"x");
    ASSERT_TRUE(f.manager->saveToPath(folder.file("Variables.plist"), kVersionInfo));
    EXPECT_EQ(folder.read("Variables.plist.unreadable"), damaged);
    ManagerFixture g;
    EXPECT_TRUE(g.manager->loadFromPath(folder.file("Variables.plist")));
    EXPECT_EQ(namesOf(*g.manager), (std::vector<std::u16string>{u"x"}));
}

// Entries with no name, or a name that is not a string, are skipped. An unknown unit identifier
// still loads the variable, with no unit and its value kept.
TEST(VariablesManager, UnknownUnitIdentifierLoadsWithoutUnit) {
    ManagerFixture f;
    TemporaryFolder folder;
    folder.write("Variables.plist",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>NKVariables</key><array>"
                 "<dict><key>name</key><string>d</string><key>value</key><string>3</string>"
                 "<key>unitIdentifier</key><string>no-such-unit</string></dict>"
                 "<dict><key>value</key><string>4</string></dict>"   // no name: skipped
                 "<dict><key>name</key><integer>5</integer></dict>"  // wrong type: skipped
                 "</array></dict></plist>");
    ASSERT_TRUE(f.manager->loadFromPath(folder.file("Variables.plist")));
    ASSERT_EQ(namesOf(*f.manager), (std::vector<std::u16string>{u"d"}));
    EXPECT_EQ(f.manager->variables()[0]->unit(), nullptr);
    EXPECT_EQ(f.manager->variables()[0]->delocalizedValue(), u"3");
}

// standardVariable takes the localized base name, or the base followed by the first free number.
// With base and base1 taken, it gives base2. The variable it returns has value "1.0" and is not
// added.
TEST(VariablesManager, StandardVariableTakesAFreeName) {
    ManagerFixture f;
    const std::u16string base = NSLocalizedString(u"Default Variable Name");
    EXPECT_EQ(f.manager->standardVariable()->name(), base);
    f.manager->addVariableNamed(base);
    f.manager->addVariableNamed(base + u"1");
    auto fresh = f.manager->standardVariable();
    EXPECT_EQ(fresh->name(), base + u"2");
    EXPECT_EQ(fresh->delocalizedValue(), u"1.0");
    EXPECT_EQ(f.manager->variableNamed(base + u"2"), nullptr) << "not added";
}

TEST(VariablesManager, LocaleChangeIsAnnounced) {
    ManagerFixture f;
    // Setting the locale that is already in use posts nothing. A different one posts
    // NKVariablesLocaleChanged with no variable attached.
    f.manager->setLocale(kNCSimpleLocalDefault);  // same: nothing
    f.manager->setLocale(NCSimpleLocale{u',', u'.'});
    EXPECT_EQ(f.posted, (std::vector<std::string>{"NKVariablesLocaleChanged"}));
    EXPECT_EQ(f.manager->locale(), (NCSimpleLocale{u',', u'.'}));
}

// Every way a variable comes to the manager (added, loaded, there before the locale changed)
// shows its value in the user's characters, and the file keeps the locale-free value.
TEST(VariablesManager, ValuesReadInTheUsersCharactersAndAreStoredWithoutThem) {
    // The decimal separator becomes a comma. Values given to addVariable are in the locale-free
    // form with a point, whether they are added before or after the locale change.
    const NCSimpleLocale comma{u',', u'.'};
    TemporaryFolder folder;
    ManagerFixture f;
    ASSERT_TRUE(
        f.manager->addVariable(NCVariable::variableWithName(u"before", u"2.5", 0, nullptr)));
    f.manager->setLocale(comma);
    ASSERT_TRUE(f.manager->addVariable(NCVariable::variableWithName(u"after", u"1.0", 0, nullptr)));
    f.manager->addVariableNamed(u"named");
    const std::string path = folder.file("Variables.plist");
    ASSERT_TRUE(f.manager->saveToPath(path, kVersionInfo));
    const std::string text = folder.read("Variables.plist");
    EXPECT_NE(text.find("<string>2.5</string>"), std::string::npos) << text;
    // The file holds only the point form, never the comma form.
    EXPECT_EQ(text.find("2,5"), std::string::npos) << text;

    ManagerFixture g;
    g.manager->setLocale(comma);
    ASSERT_TRUE(g.manager->loadFromPath(path));
    struct Row {
        NKVariablesManager& manager;
        std::u16string name, shown, stored;
    };
    // displayValue follows each manager's locale, while delocalizedValue stays the point form. For
    // example, "2.5" is shown as "2,5" and stored as "2.5".
    const Row rows[] = {{*f.manager, u"before", u"2,5", u"2.5"},
                        {*f.manager, u"after", u"1,0", u"1.0"},
                        {*f.manager, u"named", u"1,0", u"1.0"},
                        {*g.manager, u"before", u"2,5", u"2.5"},
                        {*g.manager, u"named", u"1,0", u"1.0"}};
    for (const Row& row : rows) {
        const auto variable = row.manager.variableNamed(row.name);
        ASSERT_TRUE(variable) << NKUTF8(row.name);
        EXPECT_EQ(variable->displayValue(), row.shown) << NKUTF8(row.name);
        EXPECT_EQ(variable->delocalizedValue(), row.stored) << NKUTF8(row.name);
    }
    // Back to the point: the same values, read with it.
    g.manager->setLocale(kNCSimpleLocalDefault);
    EXPECT_EQ(g.manager->variableNamed(u"before")->displayValue(), u"2.5");
    EXPECT_EQ(g.manager->variableNamed(u"before")->delocalizedValue(), u"2.5");
}

}  // namespace
