// A category rule made from the text of one operation, with a live preview of what it
// would change.
import { useEffect, useRef, useState } from 'preact/hooks';
import { api, errorText } from '../client';
import type { CategoryEntry, OpRow } from '../client/records';
import { Input } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { useDebounced } from '../components/hooks';
import { ChangeLine } from '../components/layout';
import { Hint } from '../components/tooltip';
import { useRegistryEdit } from '../notice/useRegistryEdit';
import { withParty } from '../oprows/kinds';
import { opsCount } from '../format/numbers';
import { choosableCategories, RULE_HELP } from './categories';
import { CategorySelect } from './CategorySelect';
import { useAlive, useAttempt, useNewestAnswer, useSuggestedRules } from '../components/dialogHooks';
import { DialogForm } from '../components/DialogForm';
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

// Mounted per opening: the fields start afresh and nothing lands after closing.
function RuleForm({ onOpenChange, op, categories, chosen, onSaved }: RuleDialogProps) {
  const [category, setCategory] = useState<number | null>(chosen);
  const [rule, setRule] = useState('');
  const input = useRef<HTMLInputElement>(null);
  const alive = useAlive();
  const { busy, error, setError, attempt } = useAttempt(alive);
  const suggestions = useSuggestedRules(op.id, alive, setRule, setError);
  const edit = useRegistryEdit();

  const trimmed = rule.trim();
  const settledCategory = useDebounced(category, PREVIEW_SETTLE_MS);
  const settledRule = useDebounced(trimmed, PREVIEW_SETTLE_MS);
  const stale = settledCategory !== category || settledRule !== trimmed;
  const asked = settledCategory === null || settledRule === '' ? null : ([settledCategory, settledRule] as const);
  const { answer: effect, current } = useNewestAnswer(asked, ([c, r]) => api.categoryRulePreview(c, r), alive);

  useEffect(() => {
    // After the dialog's own focus step: the rule is what the user types.
    input.current?.focus();
  }, []);

  const offered = choosableCategories(categories, op.income_side, category);
  const chosenName = categories.find((c) => c.id === category)?.name;
  // The effect on screen belongs to the settled pair only once its answer came.
  const shownStale = stale || !current;

  const submit = async () => {
    if (busy) return;
    if (category === null) return setError(new Error('выберите категорию'));
    if (trimmed === '') return;
    const affected = !shownStale && effect && 'value' in effect ? effect.value.affected : 0;
    await attempt(async () => {
      await edit(
        { op: 'add_category_rule', category, pattern: trimmed },
        affected > 0 ? `категория сменилась у ${opsCount(affected)}` : undefined,
      );
      onOpenChange(false);
      onSaved();
    });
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
          class="rule-input sensitive"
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
        'value' in effect ? (
          <RuleEffect
            preview={effect.value}
            category={categories.find((c) => c.id === effect.key[0])?.name ?? ''}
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
