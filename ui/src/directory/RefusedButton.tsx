import type { ComponentChildren } from 'preact';
import { Button, type ButtonProps } from '../components/Button';
import { Tooltip } from '../components/tooltip';

// A button that explains itself in a hint; when refused it stays in the keyboard order and
// is announced with the refusal instead of acting.
export function RefusedButton({ title, hint, refusal, refusedName, onClick, children, ...rest }: Omit<ButtonProps, 'onClick'> & {
  title: string;
  hint: string;
  refusal: string | null;
  refusedName: string;
  onClick: () => void;
  children: ComponentChildren;
}) {
  const refused = refusal !== null;
  return (
    <Tooltip title={title} text={refused ? refusal : hint}>
      <Button
        {...rest}
        aria-disabled={refused ? 'true' : undefined}
        aria-label={refused ? `${refusedName} ${refusal}` : undefined}
        onClick={() => !refused && onClick()}
      >
        {children}
      </Button>
    </Tooltip>
  );
}
