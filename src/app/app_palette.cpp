/*
 * Replaces the accent's own alpha instead of scaling it, keeping its colour.
 */
#include "app/app_palette.h"

QColor AppPalette::tint(const QColor& accent) const
{
    QColor c = accent;
    c.setAlpha(24);
    return c;
}
