// The body of an editing dialog: its fields, the failure of the last attempt, and
// "Отмена" beside the submit button (Enter submits too).
import type { ComponentChildren } from 'preact';
import { errorText } from '../client';
import { Button, type ButtonVariant } from './Button';

export interface DialogFormProps {
  onSubmit: () => void;
  onCancel: () => void;
  submitText: ComponentChildren;
  canSubmit: boolean;
  error: unknown;
  cancelVariant?: ButtonVariant;
  children: ComponentChildren;
}

export function DialogForm({ onSubmit, onCancel, submitText, canSubmit, error, cancelVariant, children }: DialogFormProps) {
  return (
    <form
      class="dialog-form"
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      {children}
      {error !== null && error !== undefined && <p class="dialog-error" role="alert">{errorText(error)}</p>}
      <div class="dialog-actions">
        <Button variant={cancelVariant} onClick={onCancel}>Отмена</Button>
        <Button type="submit" variant="primary" disabled={!canSubmit}>{submitText}</Button>
      </div>
    </form>
  );
}
