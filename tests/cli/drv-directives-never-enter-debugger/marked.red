;name Marked
;assert 1
;debug
;trace
 jmp 1
;break
 mov 0, 1
