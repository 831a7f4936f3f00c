// Several saved mappings fit one file (two cards of one bank): the user names the one to load
// it by.
import { useState } from 'preact/hooks';
import type { FileProfile } from '../client/records';
import { Dialog } from '../components/Dialog';
import { DialogForm } from '../components/DialogForm';

export interface ProfileChoiceProps {
  fileName: string;
  // The names that fit, and the saved mappings for what each says of its account.
  names: ReadonlyArray<string>;
  profiles: ReadonlyArray<FileProfile>;
  onChoose: (name: string) => void;
  onClose: () => void;
}

function profileNote(p: FileProfile | undefined): string {
  if (!p) return '';
  const tail = p.account_number ? ` · счёт …${p.account_number.slice(-4)}` : '';
  return `${p.bank}${tail}`;
}

export function ProfileChoice({ fileName, names, profiles, onChoose, onClose }: ProfileChoiceProps) {
  const [chosen, setChosen] = useState(names[0] ?? '');
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Какая разметка?"
      description={`К файлу ${fileName} подходят несколько разметок. Выберите, по какой загрузить.`}
    >
      <DialogForm onSubmit={() => onChoose(chosen)} onCancel={onClose} submitText="Загрузить" canSubmit={chosen !== ''} error={null}>
        <fieldset class="profile-choice">
          <legend class="field-label">Разметка</legend>
          {names.map((name) => {
            const note = profileNote(profiles.find((p) => p.name === name));
            return (
              <label key={name} class="profile-choice-item">
                <input type="radio" name="profile-choice" checked={chosen === name} onChange={() => setChosen(name)} />
                <span>{name}</span>
                {note !== '' && <span class="profile-choice-note sensitive">{note}</span>}
              </label>
            );
          })}
        </fieldset>
      </DialogForm>
    </Dialog>
  );
}
