/*
 * Derives translucent colours by changing the alpha of a copy, and picks palette colours for
 * status texts.
 */
#include "core/ui/app_palette.h"

QColor AppPalette::tint(const QColor& accent) const
{
    QColor c = accent;
    c.setAlpha(24);
    return c;
}

QColor AppPalette::alpha(const QColor& color, qreal opacity) const
{
    QColor c = color;
    c.setAlphaF(float(opacity));
    return c;
}

QColor AppPalette::inspectionStatus(const QString& status) const
{
    // The comparison is case-sensitive: "defect" gets the grey.
    if (status == QLatin1String("Satisfactory"))
        return m_teal;
    if (status == QLatin1String("Defect"))
        return m_rose;
    return m_naGrey;
}
