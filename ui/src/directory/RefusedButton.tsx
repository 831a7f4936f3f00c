import type { ComponentChildren } from 'preact';
import { Button, type ButtonProps } from '../components/Button';
import { usePrivate } from '../components/privacy';
import { Tooltip } from '../components/tooltip';

// A button that explains itself in a hint; when refused it stays in the keyboard order and
// is announced with the refusal instead of acting; in private mode with `privateRefusal`,
// the same words without the figures the screen hides.
export function RefusedButton({ title, hint, refusal, privateRefusal, refusedName, onClick, children, ...rest }: Omit<ButtonProps, 'onClick'> & {
  title: string;
  hint: string;
  refusal: string | null;
  privateRefusal?: string | null;
  refusedName: string;
  onClick: () => void;
  children: ComponentChildren;
}) {
  const refused = refusal !== null;
  const hidden = usePrivate();
  const said = hidden && privateRefusal != null ? privateRefusal : refusal;
  return (
    <Tooltip title={title} text={refused ? refusal : hint}>
      <Button
        {...rest}
        aria-disabled={refused ? 'true' : undefined}
        aria-label={refused ? `${refusedName} ${said}` : undefined}
        onClick={() => !refused && onClick()}
      >
        {children}
      </Button>
    </Tooltip>
  );
}
