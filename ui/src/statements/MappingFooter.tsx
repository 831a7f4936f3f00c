// The foot of both mapping screens: what keeps the file from loading, the refusal, the
// question before a statement is stored unchecked, and the buttons.
import { Button } from '../components/Button';
import { NumbersInText } from '../format/NumbersInText';

export interface MappingFooterProps {
  gaps: ReadonlyArray<string>;
  problems: ReadonlyArray<string>;
  error: string | null;
  confirming: boolean;
  onConfirming: (on: boolean) => void;
  canAccept: boolean;
  canSave: boolean;
  submitText: string;
  onAccept: () => void;
  onClose: () => void;
}

export function MappingFooter({
  gaps, problems, error, confirming, onConfirming, canAccept, canSave, submitText, onAccept, onClose,
}: MappingFooterProps) {
  return (
    <>
      {(gaps.length > 0 || problems.length > 0) && (
        <ul class="mapping-problems" aria-label="Что мешает загрузить">
          {gaps.map((g) => <li key={`g${g}`} class="mapping-gap">{g}</li>)}
          {problems.map((p) => <li key={`p${p}`} class="mapping-problem"><NumbersInText text={p} /></li>)}
        </ul>
      )}
      {error !== null && <p class="mapping-error" role="alert">{error}</p>}
      {confirming && (
        <div class="mapping-confirm" role="group" aria-label="Загрузить без сверки?">
          <p>
            Итоги файла не сходятся с его операциями. Выписка сохранится с пометкой «не сверено», а расхождение
            запишется в её заметку; остатки счёта по ней могут быть неверны.
          </p>
          <div class="mapping-actions">
            <Button variant="ghost" onClick={() => onConfirming(false)}>Назад</Button>
            <Button variant="danger" disabled={!canAccept} onClick={onAccept}>Загрузить без сверки</Button>
          </div>
        </div>
      )}
      <div class="mapping-actions">
        <Button variant="ghost" onClick={onClose}>Отмена</Button>
        {canAccept && !confirming && <Button onClick={() => onConfirming(true)}>Загрузить без сверки</Button>}
        <Button type="submit" variant="primary" disabled={!canSave}>{submitText}</Button>
      </div>
    </>
  );
}
