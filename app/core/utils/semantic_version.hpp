#pragma once

#include <QString>
#include <QStringList>

#include <compare>
#include <optional>

namespace quillon {

// A version in the form MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD], ordered by
// semantic-version precedence. Build metadata takes no part in the order.
class SemanticVersion {
public:
    // Throws FailureException holding a FormatError for any other text.
    static SemanticVersion parse(const QString& text);
    static std::optional<SemanticVersion> tryParse(const QString& text);

    quint64 major() const { return m_major; }
    quint64 minor() const { return m_minor; }
    quint64 patch() const { return m_patch; }
    const QStringList& preRelease() const { return m_preRelease; }
    const QStringList& build() const { return m_build; }

    std::strong_ordering operator<=>(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }

    QString toString() const;

private:
    quint64 m_major = 0;
    quint64 m_minor = 0;
    quint64 m_patch = 0;
    QStringList m_preRelease;
    QStringList m_build;
};

}  // namespace quillon
