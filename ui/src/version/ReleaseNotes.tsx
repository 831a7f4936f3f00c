// One release's notes, and a list of releases with their headings.
import { cleanNotes, noteSections } from './notes';
import { inlineMarkup } from './Markup';
import type { ReleaseEntry } from './changelog';

export function ReleaseNotes({ notes }: { notes: string }) {
  const sections = noteSections(cleanNotes(notes));
  if (sections.length === 0) return null;
  return (
    <div class="release-notes">
      {sections.map((section, i) => (
        <div key={i} class="release-section">
          {section.title !== null && <div class="release-section-title">{section.title}</div>}
          <ul class="release-items">
            {section.items.map((item, j) => (
              <li key={j}>
                <div>{inlineMarkup(item.text)}</div>
                {item.sub.length > 0 && (
                  <ul class="release-sub">
                    {item.sub.map((sub, k) => (
                      <li key={k}>
                        <span class="release-dash" aria-hidden="true">–</span>
                        <span>{inlineMarkup(sub)}</span>
                      </li>
                    ))}
                  </ul>
                )}
              </li>
            ))}
          </ul>
        </div>
      ))}
    </div>
  );
}

// "2026-11-20" as "20.11.2026"; any other text as it is.
export function releaseDate(date: string): string {
  return /^\d{4}-\d{2}-\d{2}$/.test(date) ? date.split('-').reverse().join('.') : date;
}

export function ReleaseList({ entries, current }: { entries: ReleaseEntry[]; current: string }) {
  return (
    <div class="release-list">
      {entries.map((entry) => (
        <section key={entry.version} class="release">
          <div class="release-head">
            <span class="release-version">{entry.version}</span>
            {entry.date && <span class="release-date">{releaseDate(entry.date)}</span>}
            {entry.version === current && <span class="release-installed">установлена</span>}
          </div>
          <ReleaseNotes notes={entry.notes} />
        </section>
      ))}
    </div>
  );
}
