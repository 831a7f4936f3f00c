// Reading the changelog: its releases, comparing versions, and what lies between two.
import { CHANGELOG } from './changelogText';

export interface ReleaseEntry {
  version: string;
  date: string;
  notes: string;
}

const threeNumbers = /^\d+\.\d+\.\d+$/;

export function isVersion(text: unknown): text is string {
  return typeof text === 'string' && threeNumbers.test(text);
}

export function parseChangelog(text: string = CHANGELOG): ReleaseEntry[] {
  const parts = text.split(/^## /m).slice(1);
  const entries: ReleaseEntry[] = [];
  for (const part of parts) {
    const lines = part.split('\n');
    const [version = '', date = ''] = (lines[0] ?? '').split(' — ').map((s) => s.trim());
    if (!threeNumbers.test(version)) continue;
    entries.push({ version, date, notes: lines.slice(1).join('\n').trim() });
  }
  return entries;
}

export function compareVersions(a: string, b: string): number {
  const x = a.split('.').map(Number);
  const y = b.split('.').map(Number);
  for (let i = 0; i < 3; i++) {
    const d = (x[i] ?? 0) - (y[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

// The releases after `previous` up to and with `current`, newest first.
export function releasesBetween(previous: string | null | undefined, current: string | null | undefined): ReleaseEntry[] {
  if (!isVersion(previous) || !isVersion(current)) return [];
  return parseChangelog()
    .filter((e) => compareVersions(e.version, previous) > 0 && compareVersions(e.version, current) <= 0)
    .sort((a, b) => compareVersions(b.version, a.version));
}
