// Hand-entered balances are written by single-day commands; a change that moves a balance
// to another day takes several, and its undo is composed here from what was stored before.
import { api } from '../client/api';
import type { Day, SnapshotRow } from '../client/records';

export type SnapshotStep =
  | { op: 'set'; day: Day; amount: string; note: string }
  | { op: 'delete'; day: Day };

export interface SnapshotEntry {
  day: Day;
  amount: string;
  note: string;
}

type Stored = Pick<SnapshotRow, 'day' | 'amount' | 'note'>;

// Writing `entry`, and for a balance moved off the edited one's day, deleting that day.
export function saveSteps(entry: SnapshotEntry, edited: Pick<SnapshotRow, 'day'> | null): SnapshotStep[] {
  const steps: SnapshotStep[] = [{ op: 'set', day: entry.day, amount: entry.amount, note: entry.note }];
  if (edited && edited.day !== entry.day) steps.push({ op: 'delete', day: edited.day });
  return steps;
}

// Puts every touched day back as `before` had it, in the order the days were touched: the
// stored row written back, or the day cleared when it had none.
export function undoSteps(before: ReadonlyArray<Stored>, touched: ReadonlyArray<Day>): SnapshotStep[] {
  return touched.map((day) => {
    const row = before.find((r) => r.day === day);
    return row ? { op: 'set', day, amount: row.amount, note: row.note } : { op: 'delete', day };
  });
}

export function runStep(account: string, step: SnapshotStep): Promise<null> {
  return step.op === 'set'
    ? api.setSnapshot(account, step.day, step.amount, step.note)
    : api.deleteSnapshot(account, step.day);
}

export async function runSteps(account: string, steps: ReadonlyArray<SnapshotStep>): Promise<void> {
  for (const step of steps) await runStep(account, step);
}

// One opening of the balance dialog: the rows read before its first write, and what its
// attempts have done so far. A retry goes on from there and never repeats a done step.
export interface SaveProgress {
  before: Stored[] | null;
  key: string;
  steps: SnapshotStep[];
  done: number;
  touched: Day[];
}

export function freshProgress(): SaveProgress {
  return { before: null, key: '', steps: [], done: 0, touched: [] };
}

export interface SaveOutcome {
  // Steps done by this attempt: the screens must show what is stored now.
  wrote: boolean;
  error: unknown;
  // The undo of everything the opening wrote, once the whole save went through.
  undo: SnapshotStep[] | null;
}

// The edited row stands in for a day the first read no longer listed, so that moving it
// can always be undone.
function withEdited(rows: ReadonlyArray<Stored>, edited: Stored | null): Stored[] {
  if (!edited || rows.some((r) => r.day === edited.day)) return [...rows];
  return [...rows, { day: edited.day, amount: edited.amount, note: edited.note }];
}

export async function saveSnapshot(
  progress: SaveProgress,
  account: string,
  entry: SnapshotEntry,
  edited: Stored | null,
): Promise<SaveOutcome> {
  let wrote = false;
  try {
    if (progress.before === null) progress.before = withEdited(await api.snapshots(account), edited);
    const key = JSON.stringify([entry.day, entry.amount, entry.note]);
    if (key !== progress.key) {
      progress.key = key;
      progress.steps = saveSteps(entry, edited);
      progress.done = 0;
    }
    while (progress.done < progress.steps.length) {
      const step = progress.steps[progress.done]!;
      await runStep(account, step);
      wrote = true;
      progress.done++;
      if (!progress.touched.includes(step.day)) progress.touched.push(step.day);
    }
    return { wrote, error: null, undo: undoSteps(progress.before, progress.touched) };
  } catch (error) {
    return { wrote, error, undo: null };
  }
}
