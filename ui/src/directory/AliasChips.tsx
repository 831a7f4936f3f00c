import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../client';
import type { AliasRow } from '../client/records';
import { Button } from '../components/Button';
import { Icon } from '../components/icons';
import { commitKeys } from '../components/InlineEdit';
import { PatternText } from './PatternText';

export interface AliasChipsProps {
  aliases: ReadonlyArray<AliasRow>;
  onAdd: (pattern: string) => Promise<unknown>;
  onDelete: (id: number) => void;
  placeholder?: string;
  noun?: string;
}

// A pattern saved before such were refused, which can match the empty text: where it
// would match nothing but that, it claims nothing.
export const EMPTY_MATCH_NOTE = 'может совпасть с пустым текстом — такие совпадения не учитываются';

// Removable chips of a pattern list, with an inline field that adds one.
export function AliasChips({
  aliases, onAdd, onDelete, placeholder = 'как пишут в выписке или phone:79…', noun = 'другое имя в выписках',
}: AliasChipsProps) {
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const [error, setError] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  // Enter may blur the input on its way out: one save per attempt.
  const pending = useRef(false);
  // A removed input may report a late blur: nothing is saved once the field closed.
  const active = useRef(false);

  useEffect(() => {
    if (open) input.current?.focus();
  }, [open]);

  const close = () => {
    active.current = false;
    setOpen(false);
    setText('');
    setError(null);
  };
  const save = async () => {
    if (pending.current || !active.current) return;
    const pattern = text.trim();
    if (pattern === '') return close();
    pending.current = true;
    setBusy(true);
    try {
      await onAdd(pattern);
      close();
    } catch (e) {
      setError(e);
    } finally {
      pending.current = false;
      setBusy(false);
    }
  };

  return (
    <div class="alias-chips">
      <div class="alias-chip-row">
        {aliases.map((a) => (
          <span key={a.id} class={a.empty_match ? 'alias-chip alias-chip-empty' : 'alias-chip'}>
            <PatternText pattern={a.pattern} />
            {a.empty_match && <span class="alias-chip-note">{EMPTY_MATCH_NOTE}</span>}
            <button
              type="button"
              class="alias-chip-delete"
              aria-label={`Удалить ${noun}`}
              title={`Удалить ${noun}`}
              onClick={() => onDelete(a.id)}
            >
              <Icon name="x" size={12} />
            </button>
          </span>
        ))}
        {open ? (
          <input
            ref={input}
            class="input alias-chip-input"
            aria-label={noun}
            placeholder={placeholder}
            value={text}
            disabled={busy}
            aria-invalid={error !== null}
            onInput={(e) => setText(e.currentTarget.value)}
            onKeyDown={commitKeys(() => void save(), close)}
            onBlur={() => void save()}
          />
        ) : (
          <Button variant="ghost" size="sm" icon="plus" class="alias-chip-add" onClick={() => {
            active.current = true;
            setOpen(true);
          }}>
            {noun}
          </Button>
        )}
      </div>
      {error !== null && <p class="directory-error" role="alert">{errorText(error)}</p>}
    </div>
  );
}
