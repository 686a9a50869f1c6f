/*
 * Builds a fixed-height title bar over a scrolling column, all in the constructor; later calls
 * only fill the label and the layouts made there. Callers put entries in the body column and
 * actions in the bar. Child object names derive from the given one, so each part can be found by
 * name.
 */
#include "core/widget/page_scaffold.hpp"
#include "core/widget/theme_colors.hpp"

#include "core/widget/icon_button.hpp"
#include "core/widget/label.hpp"
#include "core/widget/scroll_body.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace quillon {

namespace {

// A hairline in the outline colour, drawn from the theme at paint time.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Inset by 16 on both sides: a divider 300 wide paints 268 pixels, from x = 16.
        p.fillRect(rect().adjusted(16, 0, -16, 0), theme_colors::scheme().outlineVariant);
    }
};

}  // namespace

PageScaffold::PageScaffold(const QString& objectName, std::function<void()> back, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(objectName + QStringLiteral("TitleBar"));
    bar->setFixedHeight(kTitleBarHeight);
    m_bar = new QHBoxLayout(bar);
    // Tests `back` while it is still filled; the click handler below moves it away, so nothing
    // after that may ask for it.
    m_bar->setContentsMargins(back ? 4 : 16, 0, 8, 0);
    m_bar->setSpacing(4);
    if (back) {
        auto* button = new IconButton(objectName + QStringLiteral("Back"), QStringLiteral(":/assets/images/icons/arrow_back.svg"), bar);
        button->setMirroredInRtl(true);
        connect(button, &QAbstractButton::clicked, this, [back = std::move(back)] { back(); });
        m_bar->addWidget(button);
    }
    m_title = new Label(bar);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    QFont f = m_title->font();
    f.setPixelSize(kTitlePx);
    m_title->setFont(f);
    // The stretch takes the spare width, so actions appended later sit at the bar's end.
    m_bar->addWidget(m_title, 1);
    column->addWidget(bar);

    auto* content = new QWidget(this);
    content->setObjectName(objectName + QStringLiteral("Body"));
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 16);
    m_body->setSpacing(0);
    // The scroll area becomes the parent of `content` here, in place of the scaffold.
    m_scroll = scrollBody(new QScrollArea(this), objectName + QStringLiteral("Scroll"), content);
    // Takes whatever height the fixed bar leaves.
    column->addWidget(m_scroll, 1);
}

void PageScaffold::setTitle(const QString& title) { m_title->setText(title); }
QString PageScaffold::title() const { return m_title->text(); }

void PageScaffold::addAction(QWidget* action) { m_bar->addWidget(action); }

QWidget* PageScaffold::divider(QWidget* parent) { return new Divider(parent); }

}  // namespace quillon
