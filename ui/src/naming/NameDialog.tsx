// Naming the other side of an operation: a label of the user's own with the rule that
// recognises the side in past and future statements, previewed before it is saved.
import { useEffect, useId, useState } from 'preact/hooks';
import { api } from '../client';
import type { CategoryEntry, DirectoryParty, OpRow } from '../client/records';
import { Input } from '../components/controls';
import { usePrivate } from '../components/privacy';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { useDebounced } from '../components/hooks';
import { ChangeLine } from '../components/layout';
import { Hint } from '../components/tooltip';
import { useAlive, useAttempt, useNewestAnswer, useSuggestedRules } from '../components/dialogHooks';
import { DialogForm } from '../components/DialogForm';
import { useRegistryEdit } from '../notice/useRegistryEdit';
import { titleWithCount } from '../format/Count';
import { withParty } from '../oprows/kinds';
import { opTitle } from '../oprows/text';
import { categoryAfterNaming, namedDetail } from './afterNaming';
import { RuleChips } from './RuleChips';
import { MarkPreviewPanel, privateLabel } from './MarkPreviewPanel';

// How long the label and the rule must stay unchanged before the preview is asked for.
export const MARK_SETTLE_MS = 300;

export const agentHint = 'Название видит агент — без адреса и ФИО; правило остаётся на этом компьютере.';

export interface NameDialogProps {
  op: OpRow;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSaved: () => void;
}

// The category that takes the new label's name shows the label hidden in private mode.
function byNewParty(category: string, label: string) {
  const named = withParty(label, true);
  return category === named ? <>{privateLabel(label)}{named.slice(label.length)}</> : category;
}

export function NameDialog(props: NameDialogProps) {
  return (
    <Dialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title="Назвать сторону"
      description={
        <>
          Своё название второй стороны вместо текста выписки: справочник запомнит правило и будет узнавать такие операции сам.
          <Hint title="Что видит агент" text={agentHint} />
        </>
      }
    >
      <NameForm key={props.op.id} {...props} />
    </Dialog>
  );
}

// Mounted per opening (and per operation): the fields start afresh and nothing lands after closing.
function NameForm({ op, onOpenChange, onSaved }: NameDialogProps) {
  const [label, setLabel] = useState(op.party);
  const [rule, setRule] = useState('');
  const [parties, setParties] = useState<DirectoryParty[]>([]);
  const [categories, setCategories] = useState<CategoryEntry[]>([]);
  const alive = useAlive();
  const { busy, error, setError, attempt } = useAttempt(alive);
  const suggestions = useSuggestedRules(op.id, alive, setRule, setError);
  const edit = useRegistryEdit();
  const completions = useId();
  // The system draws the completions' list, where no blur reaches: private mode offers none.
  const hidden = usePrivate();

  const trimmedLabel = label.trim();
  const trimmedRule = rule.trim();
  const settledLabel = useDebounced(trimmedLabel, MARK_SETTLE_MS);
  const settledRule = useDebounced(trimmedRule, MARK_SETTLE_MS);
  const asked = settledLabel === '' || settledRule === '' ? null : ([settledLabel, settledRule] as const);
  const { answer, current } = useNewestAnswer(asked, ([l, r]) => api.markPreview(l, r), alive);

  useEffect(() => {
    // Without the directory the label has no completions and no category line; no error.
    api.directory().then(
      (d) => {
        if (!alive.current) return;
        setParties(d.parties.filter((p) => !p.owner));
        setCategories(d.categories);
      },
      () => undefined,
    );
  }, []);

  // The answer on screen is current only once it came for the settled pair and the fields
  // still hold that pair.
  const stale = settledLabel !== trimmedLabel || settledRule !== trimmedRule || !current;
  const preview = answer !== null && 'value' in answer ? answer.value : null;
  const gain = preview?.gain ?? 0;

  const after = categoryAfterNaming(op, trimmedLabel, parties, categories);
  const renaming = trimmedLabel !== '' && trimmedLabel !== op.party;

  const submit = () =>
    attempt(async () => {
      const detail = !stale && gain > 0 ? namedDetail(trimmedLabel, gain) : undefined;
      await edit({ op: 'mark', label: trimmedLabel, pattern: trimmedRule }, detail);
      onOpenChange(false);
      onSaved();
    });

  return (
    <DialogForm
      onSubmit={() => void submit()}
      onCancel={() => onOpenChange(false)}
      submitText={preview !== null && gain > 0 ? titleWithCount('Назвать', gain) : 'Назвать'}
      canSubmit={!busy && !stale && preview !== null && gain > 0}
      error={error}
    >
      <Field label="Название стороны">
        <Input
          class="naming-label sensitive"
          value={label}
          data-select-on-open
          placeholder="например, За квартиру"
          list={completions}
          onInput={(e) => setLabel(e.currentTarget.value)}
        />
      </Field>
      <datalist id={completions}>
        {!hidden && parties.map((p) => <option key={p.id} value={p.label} />)}
      </datalist>
      {renaming && (
        <ChangeLine
          what="Эта операция"
          from={<span class="sensitive">{opTitle(op, false)}</span>}
          to={privateLabel(trimmedLabel)}
        />
      )}
      {renaming && after !== null && (
        <ChangeLine what="Категория" from={withParty(op.category, op.category_party)} to={byNewParty(after, trimmedLabel)} />
      )}
      <Field label="Правило — текст из выписки, по которому узнавать">
        <Input class="rule-input sensitive" value={rule} onInput={(e) => setRule(e.currentTarget.value)} />
      </Field>
      <RuleChips suggestions={suggestions} rule={rule} onPick={setRule} />
      <MarkPreviewPanel
        preview={preview}
        error={answer !== null && 'error' in answer ? answer.error : null}
        label={trimmedLabel}
        stale={stale}
      />
    </DialogForm>
  );
}
