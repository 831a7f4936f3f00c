// One name or phone of the owner: shown as a chip, edited in place, deleted by its cross.
import { useState } from 'preact/hooks';
import { errorText } from '../client';
import type { AliasRow } from '../client/records';
import { Icon } from '../components/icons';
import { cx } from '../components/cx';
import { isPhone, namePattern, phoneDigits, phonePattern } from './patterns';

export interface OwnerAliasChipProps {
  alias: AliasRow;
  onReplace: (pattern: string) => Promise<void>;
  onDelete: () => Promise<void>;
}

export function OwnerAliasChip({ alias, onReplace, onDelete }: OwnerAliasChipProps) {
  const phone = isPhone(alias.pattern);
  const shown = phone ? `+${phoneDigits(alias.pattern)}` : alias.pattern;
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(shown);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
      setEditing(false);
      setError(null);
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
    }
  };

  const commit = () => {
    if (busy) return;
    const pattern = phone ? phonePattern(text) : namePattern(text);
    if (pattern === undefined) {
      setError(new Error(phone ? 'Телефон — российский мобильный, 11 цифр' : 'Не короче 3 символов'));
      return;
    }
    if (pattern === alias.pattern) {
      setEditing(false);
      setError(null);
      return;
    }
    void run(() => onReplace(pattern));
  };

  return (
    <div class={cx('owner-chip', busy && 'owner-chip-busy')}>
      <div class="owner-chip-body">
        {editing ? (
          <input
            class="owner-chip-input"
            aria-label={phone ? 'Телефон' : 'Имя, как в выписке'}
            inputMode={phone ? 'tel' : undefined}
            value={text}
            ref={(el) => {
              if (el && document.activeElement !== el && !el.dataset.focused) {
                el.dataset.focused = '1';
                el.focus();
                el.select();
              }
            }}
            onInput={(e) => setText(e.currentTarget.value)}
            onBlur={commit}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                commit();
              } else if (e.key === 'Escape') {
                e.preventDefault();
                e.stopPropagation();
                setEditing(false);
                setError(null);
              }
            }}
          />
        ) : (
          <button
            type="button"
            class="owner-chip-text sensitive"
            title="Изменить"
            onClick={() => {
              setText(shown);
              setEditing(true);
            }}
          >
            {phone ? `телефон +${phoneDigits(alias.pattern)}` : alias.pattern}
          </button>
        )}
        <button
          type="button"
          class="owner-chip-remove"
          aria-label={phone ? 'Удалить телефон' : 'Удалить имя'}
          title="Удалить"
          disabled={busy}
          onClick={() => void run(onDelete)}
        >
          <Icon name="x" />
        </button>
      </div>
      {error !== null && <p class="owner-chip-error">{errorText(error)}</p>}
    </div>
  );
}
