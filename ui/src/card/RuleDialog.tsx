// A category rule made from the text of one operation, with a live preview of what it
// would change.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api, errorText } from '../client';
import type { CategoryEntry, OpRow, PatternSuggestion, RulePreview } from '../client/records';
import { Input } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { useDebounced } from '../components/hooks';
import { ChangeLine } from '../components/layout';
import { Hint } from '../components/tooltip';
import { useRegistryEdit } from '../notice/useRegistryEdit';
import { withParty } from '../oprows/kinds';
import { choosableCategories, opsCount, RULE_HELP } from './categories';
import { CategorySelect } from './CategorySelect';
import { DialogForm } from './DialogForm';
import { RuleEffect } from './RuleEffect';

// How long the category and the rule must stay unchanged before the preview is asked for.
export const PREVIEW_SETTLE_MS = 300;

export interface RuleDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  op: OpRow;
  categories: ReadonlyArray<CategoryEntry>;
  // The card's chosen category, where the dialog starts.
  chosen: number | null;
  onSaved: () => void;
}

export function RuleDialog(props: RuleDialogProps) {
  return (
    <Dialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title="Категория для похожих"
      description={
        <>
          Операции с этим текстом справочник будет относить к категории сам — и прошлые, и новые.
          <Hint title="Как работает правило" text={RULE_HELP} />
        </>
      }
    >
      <RuleForm {...props} />
    </Dialog>
  );
}

type Effect =
  | { category: number; rule: string; preview: RulePreview }
  | { category: number; rule: string; error: unknown };

// Mounted per opening: the fields start afresh and nothing lands after closing.
function RuleForm({ onOpenChange, op, categories, chosen, onSaved }: RuleDialogProps) {
  const [category, setCategory] = useState<number | null>(chosen);
  const [rule, setRule] = useState('');
  const [suggestions, setSuggestions] = useState<PatternSuggestion[]>([]);
  const [error, setError] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  const [effect, setEffect] = useState<Effect | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const edit = useRegistryEdit();
  const alive = useRef(true);
  const newest = useRef(0);

  const trimmed = rule.trim();
  const settledCategory = useDebounced(category, PREVIEW_SETTLE_MS);
  const settledRule = useDebounced(trimmed, PREVIEW_SETTLE_MS);
  const stale = settledCategory !== category || settledRule !== trimmed;

  useEffect(() => {
    // After the dialog's own focus step: the rule is what the user types.
    input.current?.focus();
    api.markSuggest(op.id).then(
      (list) => {
        if (!alive.current) return;
        setSuggestions(list);
        setRule(list[0]?.pattern ?? '');
      },
      (e: unknown) => alive.current && setError(e),
    );
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    const request = ++newest.current;
    if (settledCategory === null || settledRule === '') return setEffect(null);
    const key = { category: settledCategory, rule: settledRule };
    api.categoryRulePreview(settledCategory, settledRule).then(
      (preview) => alive.current && request === newest.current && setEffect({ ...key, preview }),
      (e: unknown) => alive.current && request === newest.current && setEffect({ ...key, error: e }),
    );
  }, [settledCategory, settledRule]);

  const offered = choosableCategories(categories, op.income_side, category);
  const chosenName = categories.find((c) => c.id === category)?.name;
  // The effect on screen belongs to the settled pair only once its answer came.
  const current = effect !== null && effect.category === settledCategory && effect.rule === settledRule;
  const shownStale = stale || !current;

  const submit = async () => {
    if (busy) return;
    if (category === null) return setError(new Error('выберите категорию'));
    if (trimmed === '') return;
    setBusy(true);
    setError(null);
    const affected = !shownStale && effect && 'preview' in effect ? effect.preview.affected : 0;
    try {
      await edit(
        { op: 'add_category_rule', category, pattern: trimmed },
        affected > 0 ? `категория сменилась у ${opsCount(affected)}` : undefined,
      );
      onOpenChange(false);
      onSaved();
    } catch (e) {
      if (alive.current) setError(e);
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  return (
    <DialogForm
      onSubmit={() => void submit()}
      onCancel={() => onOpenChange(false)}
      submitText="Добавить правило"
      canSubmit={!busy && trimmed !== '' && category !== null}
      error={error}
    >
      <Field label="Категория">
        <CategorySelect categories={offered} value={category} onChange={setCategory} emptyLabel="—" />
      </Field>
      {chosenName !== undefined && chosenName !== op.category && (
        <ChangeLine
          what="Эта операция"
          from={op.category ? withParty(op.category, op.category_party) : 'без категории'}
          to={chosenName}
        />
      )}
      <Field label="Правило">
        <Input
          inputRef={input}
          class="rule-input"
          value={rule}
          placeholder="текст из выписки, re:шаблон или mcc:5411"
          onInput={(e) => setRule(e.currentTarget.value)}
        />
      </Field>
      {suggestions.length > 0 && (
        <div class="rule-chips">
          {suggestions.map((s) => (
            <button key={`${s.kind}:${s.pattern}`} type="button" class="rule-chip" onClick={() => setRule(s.pattern)}>
              <span class="rule-dim">{`${s.kind}:`}</span> <span class="sensitive">{s.pattern}</span>
            </button>
          ))}
        </div>
      )}
      {effect !== null && settledCategory !== null && settledRule !== '' && (
        'preview' in effect ? (
          <RuleEffect
            preview={effect.preview}
            category={categories.find((c) => c.id === effect.category)?.name ?? ''}
            rule
            stale={shownStale}
          />
        ) : (
          <p class={shownStale ? 'dialog-error rule-effect-stale' : 'dialog-error'}>{errorText(effect.error)}</p>
        )
      )}
    </DialogForm>
  );
}
