// Marking the other side of a group as the user's own account kept without statements.
import { useEffect, useState } from 'preact/hooks';
import { api } from '../client';
import type { PatternSuggestion, TransferGroup } from '../client/records';
import { Input } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { useDebounced } from '../components/hooks';
import { Hint } from '../components/tooltip';
import { useAlive, useAttempt, useNewestAnswer } from '../components/dialogHooks';
import { DialogForm } from '../components/DialogForm';
import { RuleChips } from '../naming/RuleChips';
import { MarkPreviewPanel, privateLabel } from '../naming/MarkPreviewPanel';
import { MARK_SETTLE_MS } from '../naming/NameDialog';
import { useRegistryEdit } from '../notice/useRegistryEdit';
import { groupedCount } from '../format/numbers';
import { regroupWarning, untrackedDetail } from './completeness';

export interface UntrackedDialogProps {
  group: TransferGroup | null;
  onClose: () => void;
  onSaved: () => void;
}

export const untrackedGainText = (gain: number, label: string) => <>Счёт «{privateLabel(label)}» узнают операций: {groupedCount(gain)}</>;

export function UntrackedDialog({ group, onClose, onSaved }: UntrackedDialogProps) {
  return (
    <Dialog
      open={group !== null}
      onOpenChange={(open) => !open && onClose()}
      title="Свой счёт без выписок"
      description={
        <>
          Счёт ваш, но его выписки вы не ведёте. Переводы на него и с него останутся своими — не трата и не доход, — но перестанут напоминать о второй стороне и будут видны отдельной строкой.
          <Hint title="Что видит агент" text="Агент видит только название счёта; правило (номер договора или счёта) и банк остаются на этом компьютере." />
        </>
      }
    >
      {group && <UntrackedForm key={`${group.account}|${group.source}`} group={group} onClose={onClose} onSaved={onSaved} />}
    </Dialog>
  );
}

// Mounted per opening: the fields start from the group and nothing lands after closing.
function UntrackedForm({ group, onClose, onSaved }: { group: TransferGroup; onClose: () => void; onSaved: () => void }) {
  const [label, setLabel] = useState(group.bank ? `Счёт в ${group.source}` : '');
  const [bank, setBank] = useState(group.bank ? group.source : '');
  const [rule, setRule] = useState('');
  const [suggestions, setSuggestions] = useState<PatternSuggestion[]>([]);
  const alive = useAlive();
  const { busy, error, setError, attempt } = useAttempt(alive);
  const edit = useRegistryEdit();

  useEffect(() => {
    api.untrackedSuggest(group.ops.map((o) => o.id)).then(
      (list) => {
        if (!alive.current) return;
        setSuggestions(list);
        setRule(list[0]?.pattern ?? '');
      },
      (e: unknown) => alive.current && setError(e),
    );
  }, []);

  const trimmedLabel = label.trim();
  const trimmedRule = rule.trim();
  const settledLabel = useDebounced(trimmedLabel, MARK_SETTLE_MS);
  const settledRule = useDebounced(trimmedRule, MARK_SETTLE_MS);
  const asked = settledLabel === '' || settledRule === '' ? null : ([settledLabel, settledRule] as const);
  const { answer, current } = useNewestAnswer(asked, ([l, r]) => api.untrackedPreview(l, r), alive);

  const stale = settledLabel !== trimmedLabel || settledRule !== trimmedRule || !current;
  const preview = answer !== null && 'value' in answer ? answer.value : null;
  const total = preview === null ? 0 : preview.gain + preview.already;

  const submit = () =>
    attempt(async () => {
      const detail = stale ? undefined : untrackedDetail(trimmedLabel, total);
      await edit({ op: 'mark_untracked', label: trimmedLabel, bank: bank.trim(), pattern: trimmedRule }, detail);
      onClose();
      onSaved();
    });

  return (
    <DialogForm
      onSubmit={() => void submit()}
      onCancel={onClose}
      submitText={total > 0 ? `Это мой счёт · ${groupedCount(total)}` : 'Это мой счёт'}
      canSubmit={!busy && !stale && preview !== null && total > 0}
      error={error}
    >
      <div class="untracked-fields">
        <Field label="Название счёта">
          <Input
            class="untracked-label sensitive"
            value={label}
            autoFocus
            placeholder="например, Вклад в ВТБ"
            onInput={(e) => setLabel(e.currentTarget.value)}
          />
        </Field>
        <Field label="Банк">
          <Input class="untracked-bank" value={bank} placeholder="необязательно" onInput={(e) => setBank(e.currentTarget.value)} />
        </Field>
      </div>
      <Field label="Правило — текст из выписки, по которому узнавать счёт">
        <Input class="rule-input untracked-rule sensitive" value={rule} onInput={(e) => setRule(e.currentTarget.value)} />
      </Field>
      <RuleChips suggestions={suggestions} rule={rule} onPick={setRule} />
      <MarkPreviewPanel
        preview={preview}
        error={answer !== null && 'error' in answer ? answer.error : null}
        label={trimmedLabel}
        stale={stale}
        gainText={untrackedGainText}
        extra={preview !== null && preview.regroup > 0 && <p class="mark-preview-taken untracked-regroup">{regroupWarning(preview.regroup)}</p>}
      />
    </DialogForm>
  );
}
