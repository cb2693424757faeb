/*
 * Maps outcomes to captions and back by a linear search of kOutcomeCaptions. Captions must match
 * exactly: 已发券 gives already_sent, an unknown text gives nullopt.
 */
#include "history/storage/send_outcome.h"

QString outcome_caption(SendOutcome outcome)
{
    for (const OutcomeCaption& entry : kOutcomeCaptions) {
        if (entry.outcome == outcome)
            return entry.caption.toString();
    }
    // The table holds every outcome.
    Q_UNREACHABLE();
    return {};
}

std::optional<SendOutcome> outcome_from_caption(QStringView caption)
{
    for (const OutcomeCaption& entry : kOutcomeCaptions) {
        if (entry.caption == caption)
            return entry.outcome;
    }
    return std::nullopt;
}
