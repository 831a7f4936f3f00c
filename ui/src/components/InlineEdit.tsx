import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../client';
import { Button } from './Button';

export interface InlineEditProps {
  value: string;
  onSave: (text: string) => Promise<unknown>;
  children?: ComponentChildren;
  label?: string;
}

// The keys of a field that saves on Enter and gives up on Escape.
export function commitKeys(commit: () => void, cancel: () => void) {
  return (e: KeyboardEvent) => {
    if (e.key !== 'Enter' && e.key !== 'Escape') return;
    e.preventDefault();
    if (e.key === 'Enter') commit();
    else cancel();
  };
}

// A name that turns into an input by its pencil. Enter or leaving the input saves a
// changed text; Escape gives up.
export function InlineEdit({ value, onSave, children, label = 'Изменить' }: InlineEditProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(value);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const input = useRef<HTMLInputElement>(null);
  // Enter disables the input, which can blur it, and a removed input may report a late
  // blur: one save per attempt, none after editing ended.
  const pending = useRef(false);
  const open = useRef(false);

  useEffect(() => {
    if (editing) input.current?.focus();
  }, [editing]);

  const stop = () => {
    open.current = false;
    setEditing(false);
    setError(null);
  };

  const save = async () => {
    if (pending.current || !open.current) return;
    const next = text.trim();
    if (next === '' || next === value) return stop();
    pending.current = true;
    setSaving(true);
    try {
      await onSave(next);
      stop();
    } catch (e) {
      setError(e);
    } finally {
      pending.current = false;
      setSaving(false);
    }
  };

  if (!editing) {
    return (
      <span class="inline-edit">
        <span class="inline-edit-value">{children ?? value}</span>
        <Button
          variant="ghost"
          size="icon"
          icon="pencil"
          class="inline-edit-pencil"
          aria-label={label}
          title={label}
          onClick={() => {
            setText(value);
            setError(null);
            open.current = true;
            setEditing(true);
          }}
        />
      </span>
    );
  }
  return (
    <span class="inline-edit inline-edit-open">
      <input
        ref={input}
        class="input inline-edit-input"
        aria-label={label}
        value={text}
        disabled={saving}
        aria-invalid={error !== null}
        onInput={(e) => setText(e.currentTarget.value)}
        onKeyDown={commitKeys(() => void save(), stop)}
        onBlur={() => void save()}
      />
      {error !== null && <span class="inline-edit-error" role="alert">{errorText(error)}</span>}
    </span>
  );
}
