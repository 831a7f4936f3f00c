import { useState } from 'preact/hooks';
import { errorText } from '../client';
import type { ProposalView } from '../client/records';
import { Badge } from '../components/badges';
import { Button } from '../components/Button';
import { EmptyState } from '../components/layout';
import { Hint } from '../components/tooltip';
import { opsCount } from '../format/numbers';
import { RuleEffect } from '../card/RuleEffect';
import { dotDate } from '../format/days';
import { PatternText } from './PatternText';
import type { SendEdit } from './useDirectory';
import { Roving } from '../components/rovingList';

export function ProposalsTab({ proposals, edit }: { proposals: ReadonlyArray<ProposalView>; edit: SendEdit }) {
  if (proposals.length === 0) {
    return (
      <EmptyState
        title="Предложений нет"
        text="Попросите ИИ-агента разобрать операции без категории: применить его правила или отклонить — решаете здесь."
      />
    );
  }
  return (
    <div class="directory-tab">
      <p class="directory-lead">
        Учёт не меняется, пока вы не нажмёте «Применить»
        <Hint
          title="Что делает «Применить»"
          text="Агент только предлагает. Правило попадает в категории справочника (его можно удалить там же), категория операции — ручным выбором у неё."
        />
      </p>
      <Roving shape="grid" class="directory-stack">
        {proposals.map((p) => <ProposalCard key={p.id} proposal={p} edit={edit} />)}
      </Roving>
    </div>
  );
}

export function ProposalCard({ proposal, edit }: { proposal: ProposalView; edit: SendEdit }) {
  const { id, pattern, note, missing, affected } = proposal;
  const [busy, setBusy] = useState(false);
  // After success the buttons wait for the list to drop this proposal.
  const [done, setDone] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const send = async (op: 'apply_proposal' | 'reject_proposal') => {
    setBusy(true);
    setError(null);
    try {
      const detail = op === 'apply_proposal' && affected > 0 ? `категория сменилась у ${opsCount(affected)}` : undefined;
      await edit({ op, id }, detail);
      setDone(true);
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };
  const locked = busy || done;
  return (
    <div class="card directory-proposal" data-proposal={id} data-list-row>
      <div class="directory-proposal-title">
        {pattern !== null ? (
          <>
            {'Правило '}
            <PatternText class="directory-proposal-pattern" pattern={pattern} />
          </>
        ) : (
          'Категория операции'
        )}
        {' → '}
        <Badge tone="accent">{proposal.category}</Badge>
      </div>
      {note !== null && note !== '' && <p class="directory-proposal-note">{`Агент: ${note}`}</p>}
      <p class="directory-dim directory-proposal-when">
        {`${missing ? 'операции больше нет в базе — выписку перечитали · ' : ''}предложено ${dotDate(proposal.created)}`}
      </p>
      <div class="directory-proposal-actions">
        <Button size="sm" icon="x" disabled={locked} onClick={() => void send('reject_proposal')}>{' Отклонить'}</Button>
        <Button size="sm" variant="primary" icon="check" disabled={locked || missing} onClick={() => void send('apply_proposal')}>
          {' Применить'}
        </Button>
        {error !== null && <span class="directory-error" role="alert">{errorText(error)}</span>}
      </div>
      {!missing && <RuleEffect preview={proposal} category={proposal.category} rule={pattern !== null} />}
    </div>
  );
}
