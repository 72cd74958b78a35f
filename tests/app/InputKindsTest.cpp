// Every control of the window acts the same however it is changed: by the
// mouse (the other window tests), through its accessibility action as a
// screen reader changes it, or by code. Each way must run the control's
// handler, so that the enabling rules and the entry follow what is ticked.
#include "app/PellamWindowFixture.h"
#include "form/StoredForm.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

enum class Input { kAccessibleAction, kCode };

std::ostream& operator<<(std::ostream& out, Input input)
{
    return out << (input == Input::kAccessibleAction ? "accessible action" : "code");
}

class InputKindsTest : public CPellamWindowTest {
protected:
    void SetUp() override
    {
        CPellamWindowTest::SetUp();
        Open();
    }

    // Runs the named action of the control's accessibility interface, after
    // checking that the control offers it.
    void DoAction(const char* name, const QString& action)
    {
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(W(name));
        ASSERT_NE(a11y, nullptr) << name;
        QAccessibleActionInterface* actions = a11y->actionInterface();
        ASSERT_NE(actions, nullptr) << name;
        ASSERT_TRUE(actions->actionNames().contains(action))
            << name << " offers " << actions->actionNames().join(QLatin1Char(',')).toStdString();
        actions->doAction(action);
    }

    // Ticks a radio button or check box the given way; true ticks, false unticks.
    void Tick(Input input, const char* name, bool ticked = true)
    {
        auto* button = W<QAbstractButton>(name);
        ASSERT_NE(button->isChecked(), ticked) << name << " is already so";
        if (input == Input::kAccessibleAction)
            DoAction(name, QAccessibleActionInterface::toggleAction());
        else
            button->setChecked(ticked);
        ASSERT_EQ(button->isChecked(), ticked) << name;
    }

    // Presses a push button the given way and waits for its handler: the
    // accessibility action presses it as a click would, after a short delay.
    void Press(Input input, const char* name)
    {
        auto* button = W<QPushButton>(name);
        if (input == Input::kCode) {
            button->click();
            return;
        }
        bool clicked = false;
        const QMetaObject::Connection seen
            = QObject::connect(button, &QPushButton::clicked, button, [&] { clicked = true; });
        DoAction(name, QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(QTest::qWaitFor([&] { return clicked; })) << name << " was never clicked";
        QObject::disconnect(seen);
    }
};

struct TypeCase {
    Input input;
    const char* from; // ticked first, the same way, so that the case is a change
    const char* radio;
    bool count;
    bool server;
    bool hostId;
    std::string entry; // the window after "Make License"
};

std::ostream& operator<<(std::ostream& out, const TypeCase& c)
{
    return out << c.radio << " by " << c.input;
}

class TypeChoiceTest : public InputKindsTest, public ::testing::WithParamInterface<TypeCase> { };

TEST_P(TypeChoiceTest, TickingATypeAppliesTheEnablingRulesAndMakesItsEntry)
{
    const TypeCase c = GetParam();
    Type("featureNameEdit", "draw");
    Tick(c.input, c.from);
    Tick(c.input, c.radio);
    EXPECT_FALSE(Checked(c.from));

    const std::pair<const char*, bool> expected[] = {
        { "countLabel", c.count },
        { "countEdit", c.count },
        { "serverNameLabel", c.server },
        { "serverNameEdit", c.server },
        { "serverHostIdLabel", c.server },
        { "serverHostIdCombo", c.server },
        { "hostIdLabel", c.hostId },
        { "hostIdCombo", c.hostId },
    };
    for (const auto& [name, enabled] : expected)
        EXPECT_EQ(Enabled(name), enabled) << name;

    if (c.count)
        Type("countEdit", "10");
    if (c.server) {
        Type("serverNameEdit", "lic1");
        Type("serverHostIdCombo", "80a1b2c3");
    }
    if (c.hostId)
        Type("hostIdCombo", "0x1234");
    Tick(c.input, "permanentCheck");
    Press(c.input, "makeLicenseButton");
    EXPECT_EQ(WindowText(), c.entry);
    EXPECT_TRUE(m_dialogs.shown.empty());

    m_dialogs.answers = { false };
    Press(c.input, "quitButton");
    EXPECT_FALSE(m_sheet->isVisible());
}

std::vector<TypeCase> TypeCases()
{
    std::vector<TypeCase> cases;
    for (Input input : { Input::kAccessibleAction, Input::kCode }) {
        cases.push_back({ input, "runAnywhereRadio", "floatingRadio", true, true, false,
            std::string(kFloatingServer) + kFloatingFeature });
        cases.push_back({ input, "floatingRadio", "demoRadio", false, false, false, kDemoFeature });
        cases.push_back({ input, "floatingRadio", "nodeLockedRadio", false, false, true,
            "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=0x1234 \r\n" });
        cases.push_back({ input, "nodeLockedRadio", "runAnywhereRadio", false, false, false,
            "FEATURE draw acme 1.000 1-jan-0 0 0 HOSTID=ANY \r\n" });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Types, TypeChoiceTest, ::testing::ValuesIn(TypeCases()));

class PermanentTest : public InputKindsTest, public ::testing::WithParamInterface<Input> { };

TEST_P(PermanentTest, TickingEmptiesAndLocksTheDateAndUntickingOpensIt)
{
    const Input input = GetParam();
    Type("featureNameEdit", "draw");
    Type("expirationDateEdit", "1-jan-99");
    Tick(input, "permanentCheck");
    EXPECT_EQ(Text("expirationDateEdit"), "");
    EXPECT_FALSE(Enabled("expirationDateEdit"));
    EXPECT_FALSE(Enabled("expirationDateLabel"));
    Press(input, "makeLicenseButton");
    EXPECT_EQ(WindowText(), kDemoFeature);

    Tick(input, "permanentCheck", false);
    EXPECT_TRUE(Enabled("expirationDateEdit"));
    EXPECT_TRUE(Enabled("expirationDateLabel"));
    Type("expirationDateEdit", "31-dec-2030");
    Press(input, "makeLicenseButton");
    EXPECT_EQ(WindowText(),
        std::string(kDemoFeature) + "FEATURE draw acme 1.000 31-dec-2030 0 0 HOSTID=DEMO \r\n");

    m_dialogs.answers = { false };
    m_sheet->close();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PermanentTest, ::testing::Values(Input::kAccessibleAction, Input::kCode));

class SharingTest : public InputKindsTest, public ::testing::WithParamInterface<Input> { };

TEST_P(SharingTest, ATickedSharingRuleReachesTheEntryAndTheStore)
{
    const Input input = GetParam();
    ClickTab(1);
    Tick(input, "sharingUserAndHostRadio");
    Press(input, "advancedSaveButton");
    const Result<std::vector<StoredValue>> listed = ListStoredValues(*m_registry);
    ASSERT_TRUE(listed) << FailureText(listed.failure());
    const std::vector<StoredValue>& stored = *listed;
    std::map<std::string, std::string> byName;
    for (const StoredValue& value : stored)
        byName[value.name] = value.text;
    EXPECT_EQ(byName["License Sharing"], "User and Host");

    ClickTab(0);
    FillFloating();
    Press(input, "makeLicenseButton");
    EXPECT_EQ(WindowText(),
        std::string(kFloatingServer) + "FEATURE draw acme 1.000 1-jan-0 10 0 DUP_GROUP=UH  \r\n");
    m_dialogs.answers = { false };
    m_sheet->close();
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, SharingTest, ::testing::Values(Input::kAccessibleAction, Input::kCode));

} // namespace
