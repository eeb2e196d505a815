/*
 * Remembers sample counts in a list ordered by last use, with a hash map from each piece to its
 * list entry. find() and remember() move an entry to the front, so the back is what makes room.
 * List, map and character count must change together.
 */
#include "speech/sound_lengths.h"

#include <QHashFunctions>

namespace speech {

std::size_t SoundLengths::Hash::operator()(const Piece& piece) const
{
    // Pieces that compare equal must hash equal: hash only fields that the comparison also looks
    // at.
    const VoiceSettings& s = piece.settings;
    return qHashMulti(0, int(piece.kind), piece.text, piece.pauseMs, s.volume, s.speed, s.pitch, s.voice,
                      s.promptTones, int(s.numbers));
}

std::optional<qint64> SoundLengths::find(const Piece& piece)
{
    const auto it = m_index.find(piece);
    if (it == m_index.end())
        return std::nullopt;
    // Splicing relinks the entry without moving it, so the iterators in the map stay valid.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->second;
}

void SoundLengths::remember(const Piece& piece, qint64 samples)
{
    if (const auto it = m_index.find(piece); it != m_index.end()) {
        it->second->second = samples;
        m_entries.splice(m_entries.begin(), m_entries, it->second);
        return;
    }
    // Once added, such a piece would push out all the others and then itself.
    if (piece.text.size() > kMaxCharacters)
        return;
    m_entries.emplace_front(piece, samples);
    m_index.emplace(piece, m_entries.begin());
    m_characters += piece.text.size();
    while (m_entries.size() > kMaxPieces || m_characters > kMaxCharacters) {
        m_characters -= m_entries.back().first.text.size();
        // The key is read from the list entry, so the map lets go first.
        m_index.erase(m_entries.back().first);
        m_entries.pop_back();
    }
}

void SoundLengths::clear()
{
    m_index.clear();
    m_entries.clear();
    m_characters = 0;
}

std::size_t SoundLengths::size() const
{
    return m_entries.size();
}

qsizetype SoundLengths::characters() const
{
    return m_characters;
}

} // namespace speech
