import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { errorText } from '../client';
import { Button } from '../components/Button';

// A line of inputs ending in " Добавить": the button waits until the inputs are `ready`;
// a failure stays beside the form with the typed text kept.
export function AddForm({ ready, onAdd, onAdded, hint, children }: {
  ready: boolean;
  onAdd: () => Promise<unknown>;
  onAdded: () => void;
  hint: ComponentChildren;
  children: ComponentChildren;
}) {
  const [error, setError] = useState<unknown>(null);
  return (
    <form
      class="directory-form"
      onSubmit={async (e) => {
        e.preventDefault();
        if (!ready) return;
        try {
          await onAdd();
          setError(null);
          onAdded();
        } catch (failure) {
          setError(failure);
        }
      }}
    >
      {children}
      <Button type="submit" icon="plus" disabled={!ready}>{' Добавить'}</Button>
      {hint}
      {error !== null && <span class="directory-error" role="alert">{errorText(error)}</span>}
    </form>
  );
}
