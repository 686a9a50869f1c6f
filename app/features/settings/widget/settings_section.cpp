/*
 * Adds a chevron to a settings tile and runs the given callback on a click, with an empty callback
 * allowed.
 */
#include "features/settings/widget/settings_section.hpp"

#include "core/widget/icon_view.hpp"

namespace quillon {

SettingsSection::SettingsSection(const QString& objectName, const QString& icon, std::function<void()> go,
                                 QWidget* parent)
    : PrefTile(objectName, parent) {
    setIcon(icon);
    auto* chevron = new IconView(QStringLiteral(":/assets/images/icons/chevron_right.svg"), this);
    // The arrow has to point the other way in right-to-left layouts, where the row runs from right
    // to left.
    chevron->setMirroredInRtl(true);
    setTrailing(chevron);
    connect(this, &QAbstractButton::clicked, this, [go = std::move(go)] {
        if (go) go();
    });
}

}  // namespace quillon
