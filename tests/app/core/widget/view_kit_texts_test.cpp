// Where the view kit's texts sit in either layout direction, and in which
// direction each is drawn, seen in their pixels.
#include "app/core/theme/shell_view_fixture.hpp"
#include "core/widget/fade_text.hpp"
#include "core/widget/label.hpp"
#include "support/pixels.hpp"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace quillon {
namespace {

using namespace std::chrono_literals;

const QString kCyrillic = QStringLiteral(u"Устройства");
const QString kLatin = QStringLiteral("Quillon 2.1.0");
const QString kArabic = QStringLiteral(u"الأجهزة");
// Texts of the home screen that end in punctuation.
const QString kCooldown = QStringLiteral(u"Можно обновить через 7 сек.");
const QString kClearing = QStringLiteral(u"Тучи расходятся…");

class ViewKitTextsTest : public test::ShellViewFixture {
protected:
    void SetUp() override {
        ShellViewFixture::SetUp();
        root.resize(400, 200);
        new QVBoxLayout(&root);
    }
    void TearDown() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
    // As the locale sets it: for the whole application.
    static void direct(Qt::LayoutDirection direction) { QGuiApplication::setLayoutDirection(direction); }

    template <class W>
    W* add(W* widget) {
        root.layout()->addWidget(widget);
        root.show();
        test::spin(10ms);
        return widget;
    }
    static QImage ink(QWidget* w) { return w->grab().toImage(); }

    AnimationClock clock = [] { return std::chrono::milliseconds(0); };
};

// A label starts at the layout's start whatever its text's script; a label
// whose direction is pinned and a centred one keep their place.
TEST_F(ViewKitTextsTest, ALabelSitsAtTheLayoutsStartWhateverItsScript) {
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        direct(direction);
        const bool rtl = direction == Qt::RightToLeft;
        for (const QString& text : {kCyrillic, kLatin, kArabic}) {
            auto* label = add(new Label(text));
            EXPECT_LE(test::inkFromStart(ink(label), rtl), 2) << text.toStdString() << " rtl " << rtl;
            delete label;
        }
        auto* pinned = add(new Label(kLatin));
        pinned->setLayoutDirection(Qt::LeftToRight);
        EXPECT_LE(test::inkFromStart(ink(pinned), false), 2) << "pinned, rtl " << rtl;
        auto* centred = add(new Label(kCyrillic));
        centred->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        const QRect box = test::inkBounds(ink(centred), ink(centred).pixelColor(0, 0));
        EXPECT_LE(std::abs(box.center().x() - centred->width() / 2), 2) << "centred, rtl " << rtl;
        delete pinned;
        delete centred;
    }
}

// Switching the direction of a shown screen moves its labels' texts, and a
// text that ends in a full stop still ends at the right.
TEST_F(ViewKitTextsTest, ALabelFollowsASwitchOfDirectionAndKeepsItsTextsOwn) {
    auto* label = add(new Label(kCooldown));
    auto* end = add(new Label(kLatin));
    end->setAlignment(Qt::AlignRight);
    direct(Qt::RightToLeft);
    test::spin(10ms);
    EXPECT_LE(test::inkFromStart(ink(label), true), 2);
    EXPECT_GT(test::rightEndDrop(ink(label)), 2);
    // The end of a right-to-left layout is its left.
    EXPECT_LE(test::inkFromStart(ink(end), false), 2);
}

// A fading text is placed by the layout's direction and drawn in its own:
// a Russian line keeps its full stop or ellipsis at its right end.
TEST_F(ViewKitTextsTest, AFadingTextIsDrawnInItsOwnDirection) {
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        direct(direction);
        const bool rtl = direction == Qt::RightToLeft;
        auto* atStart = add(new FadeText(clock, 180ms, true));
        atStart->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        atStart->setWordWrap(true);
        atStart->setText(kCooldown);
        auto* centred = add(new FadeText(clock, 350ms, false));
        centred->setText(kClearing);
        test::spin(10ms);
        EXPECT_LE(test::inkFromStart(ink(atStart), rtl), 2) << "rtl " << rtl;
        EXPECT_GT(test::rightEndDrop(ink(atStart)), 2) << "rtl " << rtl;
        EXPECT_GT(test::rightEndDrop(ink(centred)), 2) << "rtl " << rtl;
        delete atStart;
        delete centred;
    }
}

}  // namespace
}  // namespace quillon
